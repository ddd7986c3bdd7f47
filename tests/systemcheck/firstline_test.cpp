#include <gtest/gtest.h>

#include "systemcheck/firstline.h"

namespace {

struct Case {
    const char* output;
    const char* line;
};

TEST(SystemCheckFirstLine, CutsAtTheFirstLineBreakThenTrims) {
    const Case cases[] = {
        {"git version 2.39.2\n", "git version 2.39.2"},
        {"  v18.19.0  \r\nzweite\r\n", "v18.19.0"},
        {"a\rb\nc", "a"},
        {"a\nb\rc", "a"},
        {"ohne Zeilenende", "ohne Zeilenende"},
        {"\nv1", ""},  // the cut comes before the trim
        {"\r\nv1", ""},
        {"  \t\n v1", ""},
        {"", ""},
        // Unicode white space: no-break space, ideographic space, thin space, NEL.
        {"\u00A0\u3000Composer 2.7\u2009\u0085\n", "Composer 2.7"},
        // Bytes stay as they are, valid UTF-8 or not.
        {"\xC3\xA4rger \xFF\n", "\xC3\xA4rger \xFF"},
        {"\xA0v1\xA0", "\xA0v1\xA0"},  // a lone 0xA0 byte is not a no-break space
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemcheck::firstLine(c.output), c.line) << "output: " << c.output;
    }
}

}  // namespace
