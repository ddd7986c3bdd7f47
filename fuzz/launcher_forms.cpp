// The terminal program setting and the folder are outside text. Properties:
// - shellName is the lower-cased last path element less its extension: no separators, no
//   upper-case letters;
// - every Windows form is refused or names a program, and a form without a command line of its
//   own reads back from its standard command line word for word.

#include "argvparse.h"
#include "base/wincmdline.h"
#include "fuzzcheck.h"
#include "launcher/shellname.h"
#include "launcher/windowsforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> in = fuzz::fields(data, size, 3);
    const std::string& program = in[0];
    const std::string& dir = in[1];
    const std::string& command = in[2];

    const std::string shell = launcher::shellName(program);
    FUZZ_CHECK(shell.find_first_of("\\/") == std::string::npos, fuzz::show(shell));
    for (char c : shell) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), fuzz::show(shell));
    FUZZ_CHECK(shell.size() <= program.size(), fuzz::show(shell));

    // The shells as a Windows machine has them; the tool by a full path like the one found there.
    const launcher::LookPath lookPath = [](const std::string& name) -> std::optional<std::string> {
        return "C:\\Windows\\System32\\" + name + ".exe";
    };
    const std::string toolPath = command.empty() ? "" : "C:\\Tools\\" + command + ".cmd";
    const auto form = launcher::windowsTerminalCommand(dir, toolPath, program, lookPath);
    if (!form.ok()) return 0;
    FUZZ_CHECK(!form->program.empty(), "no program");
    if (!form->windowsCommandLine) {
        // Standard quoting: the words come back exactly as they went in.
        std::vector<std::string> words{form->program};
        words.insert(words.end(), form->args.begin(), form->args.end());
        FUZZ_CHECK(fuzz::parseWindowsArgs(base::windowsCommandLine(words)) == words,
                   fuzz::show(base::windowsCommandLine(words)));
    }
    return 0;
}
