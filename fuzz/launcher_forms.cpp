// The terminal program setting and the folder are outside text. Properties:
// - shellName is the lower-cased last path element less its extension: no separators, no
//   upper-case letters;
// - every Windows form either is refused or keeps the folder and a named program inside cmd's
//   double quotes (nothing in them can end the quoting), and the argument list of the "wt" form
//   reads back from its standard command line.

#include "argvparse.h"
#include "base/wincmdline.h"
#include "fuzzcheck.h"
#include "launcher/shellname.h"
#include "launcher/windowsforms.h"

namespace {

// Whether s can stand between cmd's double quotes without ending them.
bool quotable(const std::string& s) {
    for (char c : s) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> in = fuzz::fields(data, size, 3);
    const std::string& program = in[0];
    const std::string& dir = in[1];
    const std::string& command = in[2];

    const std::string shell = launcher::shellName(program);
    FUZZ_CHECK(shell.find_first_of("\\/") == std::string::npos, fuzz::show(shell));
    for (char c : shell) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), fuzz::show(shell));
    FUZZ_CHECK(shell.size() <= program.size(), fuzz::show(shell));

    const auto form = launcher::windowsTerminalCommand(dir, command, program);
    if (shell == "wt") {
        FUZZ_CHECK(form.ok() && !form->windowsCommandLine, "wt form");
        std::vector<std::string> words{form->program};
        words.insert(words.end(), form->args.begin(), form->args.end());
        FUZZ_CHECK(fuzz::parseWindowsArgs(base::windowsCommandLine(words)) == words,
                   fuzz::show(base::windowsCommandLine(words)));
        FUZZ_CHECK(form->args.size() >= 2 && form->args[1] == dir, "wt folder");
        return 0;
    }
    const bool named = !shell.empty() && shell != "cmd" && shell != "pwsh" && shell != "powershell";
    if (!quotable(dir) || (named && !quotable(program))) {
        FUZZ_CHECK(!form.ok(), "accepted " + fuzz::show(dir) + " / " + fuzz::show(program));
        return 0;
    }
    FUZZ_CHECK(form.ok(), form.error().message());
    FUZZ_CHECK(form->program == "cmd" && form->windowsCommandLine, "start form");
    const std::string& line = *form->windowsCommandLine;
    const std::string prefix = "cmd /c start \"\" /D \"" + dir + "\"";
    FUZZ_CHECK(line.rfind(prefix, 0) == 0, fuzz::show(line));
    if (named) {
        FUZZ_CHECK(line == prefix + " \"" + program + "\"", fuzz::show(line));
    }
    return 0;
}
