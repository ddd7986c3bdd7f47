// The Windows command line of any argument list reads back as exactly that list.

#include "argvparse.h"
#include "base/wincmdline.h"
#include "fuzzcheck.h"

namespace {

std::string showArgs(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) out += fuzz::show(a) + " ";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // NUL cannot occur in a Windows argument; it separates the arguments here. An empty input is
    // the empty list.
    std::vector<std::string> args;
    if (size > 0) args = fuzz::allFields(data, size);

    const std::string line = base::windowsCommandLine(args);
    const std::vector<std::string> back = fuzz::parseWindowsArgs(line);
    FUZZ_CHECK(back == args, "args " + showArgs(args) + "\nline " + fuzz::show(line) + "\nread " +
                                 showArgs(back));

    for (const auto& a : args) {
        const std::string q = base::windowsQuoteArg(a);
        FUZZ_CHECK(fuzz::parseWindowsArgs(q) == std::vector<std::string>{a}, fuzz::show(q));
        // An argument that needs no quoting stays as it is.
        if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
            FUZZ_CHECK(q == a, fuzz::show(q));
        }
    }
    return 0;
}
