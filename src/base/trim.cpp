#include "base/trim.h"

#include <array>

namespace base {

namespace {

// The UTF-8 forms of the white space characters beyond ASCII.
constexpr std::array<std::string_view, 18> kUnicodeSpaces = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
    "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F",
};
constexpr std::string_view kIdeographicSpace = "\u3000";

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the white space character at the start (or, atEnd, the end) of s, or 0.
std::size_t edgeSpace(std::string_view s, bool atEnd) {
    if (s.empty()) return 0;
    if (isAsciiSpace(atEnd ? s.back() : s.front())) return 1;
    const auto at = [&](std::string_view sp) {
        return atEnd ? s.ends_with(sp) : s.starts_with(sp);
    };
    for (std::string_view sp : kUnicodeSpaces) {
        if (at(sp)) return sp.size();
    }
    return at(kIdeographicSpace) ? kIdeographicSpace.size() : 0;
}

}  // namespace

std::string trimSpace(std::string_view text) {
    while (std::size_t n = edgeSpace(text, false)) text.remove_prefix(n);
    while (std::size_t n = edgeSpace(text, true)) text.remove_suffix(n);
    return std::string(text);
}

}  // namespace base
