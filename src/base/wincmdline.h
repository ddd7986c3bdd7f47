#pragma once

#include <string>
#include <vector>

namespace base {

// The Windows command line for an argument list, by the standard quoting that the C runtime and
// CommandLineToArgvW read back: arguments separated by one blank; an empty argument as "";
// an argument with a blank or tab enclosed in double quotes; a double quote escaped with a
// backslash, the backslashes directly before it doubled, and when enclosed, the backslashes
// before the closing quote doubled as well; anything else unchanged. UTF-8 in and out.
std::string windowsCommandLine(const std::vector<std::string>& args);

// One argument quoted by the rules above.
std::string windowsQuoteArg(const std::string& arg);

}  // namespace base
