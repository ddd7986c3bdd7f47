#pragma once

#include <string>

namespace devservice {

// Random values from the system's secure generator.

// `bytes` random bytes, base64url without padding (tokens, device codes).
std::string randomToken(int bytes);
// "ABCD-EFGH" from letters that are hard to confuse; what the user compares in the browser.
std::string randomUserCode();
// A password of `length` letters and digits.
std::string randomPassword(int length);

// A typed user code in the form randomUserCode() makes: upper case, separators ignored.
std::string normalizeUserCode(const std::string& typed);

// SHA-256 of the text, in hex: how tokens are kept at rest.
std::string sha256Hex(const std::string& text);

}  // namespace devservice
