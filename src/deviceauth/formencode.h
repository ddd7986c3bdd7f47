#pragma once

#include <string>
#include <string_view>

namespace deviceauth {

// Encodes a form value: ASCII letters, digits and "-_.~" stay, a space becomes "+", every other
// byte becomes "%XX" with upper-case hex digits.
std::string formEncode(std::string_view value);

}  // namespace deviceauth
