#pragma once

// An independent reader of a Windows command line by the rules CommandLineToArgvW and the C
// runtime apply to every argument after the program name: blanks and tabs separate arguments
// outside quotes; 2n backslashes before a quote give n backslashes and the quote toggles the
// quoted state, 2n+1 give n backslashes and a literal quote; backslashes elsewhere are literal;
// inside quotes, a doubled quote gives a literal quote.

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::vector<std::string> parseWindowsArgs(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (;;) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !blank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') ++n, ++i;
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // an even run leaves the quote to the branch below
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace fuzz
