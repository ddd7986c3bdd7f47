/*
 * Checks installer::quoted, which puts a text in double quotes and escapes what would be
 * unreadable or ambiguous in it, against a table of inputs and exact results.
 */
#include <gtest/gtest.h>

#include "installer/installer.h"

namespace {

TEST(InstallerQuoted, WritesGoStyleDoubleQuotedStrings) {
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"Git", R"("Git")"},
        {"", R"("")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"zwei\nZeilen\t\r", R"("zwei\nZeilen\t\r")"},
        {std::string("\x01\x7f", 2) + std::string(1, '\0'), R"("\x01\x7f\x00")"},
        {"Grüße 😀", "\"Grüße 😀\""},
        {"\xff"
         "a\xc3",
         R"("\xffa\xc3")"},                     // bytes that are not UTF-8
        {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // an encoded surrogate is not UTF-8 either
        {"a\u00A0b\u200Bc\u0085", R"("a\u00a0b\u200bc\u0085")"},
        {"\U000F0000", R"("\U000f0000")"},
    };
    for (const Case& c : cases) EXPECT_EQ(installer::quoted(c.in), c.out);
}

}  // namespace
