/*
 * Builds a command line by quoting each argument on its own and joining them with blanks.
 * Backslashes are copied as they come and counted, since only a following quote decides whether
 * the run must be doubled.
 */
#include "base/wincmdline.h"

namespace base {

std::string windowsQuoteArg(const std::string& arg) {
    if (arg.empty()) return "\"\"";
    const bool enclose = arg.find_first_of(" \t") != std::string::npos;
    if (!enclose && arg.find('"') == std::string::npos) return arg;

    std::string out;
    if (enclose) out += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            out += c;
            continue;
        }
        if (c == '"') {
            // The run itself is already in out: for \" one backslash was copied and two are added,
            // giving \\\".
            out.append(backslashes + 1, '\\');  // double the run, then escape the quote
        }
        backslashes = 0;
        out += c;
    }
    if (enclose) {
        out.append(backslashes, '\\');  // a trailing run must not escape the closing quote
        out += '"';
    }
    return out;
}

std::string windowsCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        line += windowsQuoteArg(args[i]);
    }
    return line;
}

}  // namespace base
