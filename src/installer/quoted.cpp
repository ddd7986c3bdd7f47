/*
 * Writes text in double quotes so that control characters, invisible characters and broken UTF-8
 * show up as escapes. The loop in quoted decodes one character at a time from the front, then
 * copies it or escapes it and drops its bytes from the view. A byte that cannot be decoded is
 * escaped alone, so input of any kind is consumed to its end.
 */
#include <cstdint>
#include <cstdio>

#include "installer/installer.h"

namespace installer {

namespace {

// Decodes one UTF-8 character at the start of s. Returns its length, or 0 for a byte that does
// not start a valid character (overlong forms and surrogates included).
std::size_t decode(std::string_view s, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    // C0 and C1 could only start overlong forms, so two-byte characters begin at C2. For C3 A9 the
    // lead gives 3, and the loop below makes (3 << 6) | 0x29 = 0xE9, "é".
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum catches longer overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Characters that print nothing visible: controls, spaces other than the blank, separators,
// format characters, private use and non-characters.
bool invisible(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c == 0xA0 || c == 0xAD || c == 0x1680 || c == 0x180E || c == 0x3000) return true;
    if ((c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F) return true;
    if (c >= 0x2000 && c <= 0x200F) return true;
    if (c >= 0x2028 && c <= 0x202F) return true;
    if (c >= 0x205F && c <= 0x206F) return true;
    if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB)) return true;
    // The mask ignores the plane, so this matches the last two code points of each one, such as
    // U+FFFE and U+1FFFF.
    if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF)) return true;
    if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return true;
    return c >= 0xE0000 && c <= 0xE007F;
}

void appendHex(std::string& out, const char* format, std::uint32_t value) {
    // The longest escape, \U with eight digits, needs 11 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, format, static_cast<unsigned>(value));
    out += buf;
}

}  // namespace

std::string quoted(std::string_view s) {
    std::string out = "\"";
    while (!s.empty()) {
        char32_t c = 0;
        const std::size_t len = decode(s, c);
        if (len == 0) {
            // The cast to unsigned char prevents sign extension, which would print FF as ffffffff.
            // Only one byte is dropped, so decoding resumes at the next: a cut-off E2 82 becomes
            // \xe2\x82.
            appendHex(out, "\\x%02x", static_cast<unsigned char>(s[0]));
            s.remove_prefix(1);
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            default:
                if (!invisible(c)) {
                    out.append(s.substr(0, len));
                } else if (c < 0x80) {
                    appendHex(out, "\\x%02x", c);
                } else if (c <= 0xFFFF) {
                    appendHex(out, "\\u%04x", c);
                } else {
                    appendHex(out, "\\U%08x", c);
                }
        }
        s.remove_prefix(len);
    }
    out += '"';
    return out;
}

}  // namespace installer
