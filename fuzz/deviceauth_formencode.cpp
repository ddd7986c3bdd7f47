// A form-encoded value holds only unreserved characters, "+" and %XX with upper-case hex digits,
// and decodes back to the value.

#include "deviceauth/formencode.h"
#include "fuzzcheck.h"

namespace {

// ASCII ranges keep this independent of the locale, unlike isalnum; bytes from 0x80 up never
// match.
bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is not allowed either
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string value(reinterpret_cast<const char*>(data), size);
    const std::string encoded = deviceauth::formEncode(value);

    // Decoding by hand, one output character at a time, checks the strict form along with the
    // round trip.
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (unreserved(c)) {
            decoded += c;
        } else if (c == '+') {
            decoded += ' ';
        } else {
            // Both digits must be present: "%4" alone has size 2, so i + 2 < 2 fails.
            FUZZ_CHECK(c == '%' && i + 2 < encoded.size(),
                       "stray character in " + fuzz::show(encoded));
            const int hi = hexValue(encoded[i + 1]);
            const int lo = hexValue(encoded[i + 2]);
            FUZZ_CHECK(hi >= 0 && lo >= 0, "bad escape in " + fuzz::show(encoded));
            // "%C3" gives 12 * 16 + 3 = 195, the byte 0xC3.
            decoded += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own ++i passes the percent sign.
            i += 2;
        }
    }
    FUZZ_CHECK(decoded == value, fuzz::show(value) + " → " + fuzz::show(encoded));
    return 0;
}
