/*
 * Reduces a terminal setting to the lower-case key that selects its form, and wraps text in double
 * quotes.
 */
#include "launcher/shellname.h"

namespace launcher {

std::string shellName(std::string_view program) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (program.size() >= 2 && program[1] == ':' && isLetter(program[0])) program.remove_prefix(2);
    // Trailing separators go first, since the search below would otherwise stop at the last one
    // and leave an empty name.
    while (!program.empty() && (program.back() == '\\' || program.back() == '/')) {
        program.remove_suffix(1);
    }
    if (const auto sep = program.find_last_of("\\/"); sep != std::string_view::npos) {
        program.remove_prefix(sep + 1);
    }
    // Only the last extension goes: "a.b.exe" gives "a.b".
    if (const auto dot = program.rfind('.'); dot != std::string_view::npos) {
        program = program.substr(0, dot);
    }
    std::string name(program);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string quote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

}  // namespace launcher
