/*
 * Checks the percent-encoding of form values, which works on single bytes.
 */
#include "deviceauth/formencode.h"

#include <gtest/gtest.h>

namespace {

TEST(FormEncode, KeepsUnreservedSpaceAsPlusEverythingElseUpperHex) {
    // The last input needs its explicit length of 4: built from the bare literal, the string would
    // end at the NUL byte.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"a b  c", "a+b++c"},
        {"a+b", "a%2Bb"},
        {"/?&=%#", "%2F%3F%26%3D%25%23"},
        {"\xC3\xA4\xE2\x80\xA6", "%C3%A4%E2%80%A6"},  // "ä…": every byte of the UTF-8
        {std::string("\x00\n\x7F\xFE", 4), "%00%0A%7F%FE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceauth::formEncode(c.in), c.out) << c.in;
    }
}

}  // namespace
