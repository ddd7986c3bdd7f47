#include <gtest/gtest.h>

#include "base/trim.h"

namespace {

// The one trim of program output: both ends, Unicode spaces too, everything inside kept.
TEST(TrimSpace, BothEndsOnly) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  fatal: x\n\n", "fatal: x"},
        {"\r\n eins\nzwei \t\n", "eins\nzwei"},  // line breaks inside stay
        {"\u00A0\u3000Composer 2.7\u2009\u0085", "Composer 2.7"},
        {"\u2028a\u2029", "a"},
        {"\xA0v1\xA0", "\xA0v1\xA0"},  // a lone 0xA0 byte is not a no-break space
        {"\xC3\xA4rger \xFF", "\xC3\xA4rger \xFF"},
        {" \t\v\f", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(base::trimSpace(c.text), c.trimmed) << c.text;
}

}  // namespace
