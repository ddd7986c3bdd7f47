/*
 * Checks how arguments are turned into a Windows command line, first one at a time from a table
 * and then as a joined list.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "base/wincmdline.h"

namespace {

struct Case {
    std::string arg;
    std::string quoted;
    // Readable test names: the argument, with blanks and tabs shown.
    friend void PrintTo(const Case& c, std::ostream* os) {
        *os << '[';
        // Goes byte by byte: a longer UTF-8 character passes through in pieces and comes out
        // whole.
        for (char ch : c.arg) *os << (ch == ' ' ? "␣" : ch == '\t' ? "⇥" : std::string(1, ch));
        *os << ']';
    }
};

class WinQuote : public ::testing::TestWithParam<Case> {};

TEST_P(WinQuote, QuotesByTheStandardRules) {
    EXPECT_EQ(base::windowsQuoteArg(GetParam().arg), GetParam().quoted);
}

// Quotes enclose an argument only if it is empty or holds a blank or tab; x"y merely gets its
// quote escaped. In a\"b the backslash is doubled and the quote gets one more, which makes three.
INSTANTIATE_TEST_SUITE_P(
    Table, WinQuote,
    ::testing::Values(Case{"", R"("")"}, Case{"plain", "plain"}, Case{"a b", R"("a b")"},
                      Case{"a\tb", "\"a\tb\""}, Case{R"(say "hi")", R"("say \"hi\"")"},
                      Case{R"(x"y)", R"(x\"y)"}, Case{R"(a\"b)", R"(a\\\"b)"},
                      Case{R"(C:\dir\)", R"(C:\dir\)"},  // not enclosed: trailing run unchanged
                      Case{R"(C:\Program Files\x\)", R"("C:\Program Files\x\\")"},
                      Case{R"(C:\Program Files\x\\)", R"("C:\Program Files\x\\\\")"},
                      Case{"Grüße 🙂", "\"Grüße 🙂\""}, Case{"a&b^c%d", "a&b^c%d"}));

TEST(WinCommandLine, JoinsWithOneBlank) {
    EXPECT_EQ(base::windowsCommandLine({"cmd", "/c", "start", "", "cmd", "/K", "cd /d \"C:\\a b\""}),
              R"(cmd /c start "" cmd /K "cd /d \"C:\a b\"")");
    EXPECT_EQ(base::windowsCommandLine({}), "");
}

}  // namespace
