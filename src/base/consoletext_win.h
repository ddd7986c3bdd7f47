#pragma once

#include <string>

namespace base {

// A console child's output as UTF-8: kept when it already is valid UTF-8, otherwise read in the
// console's OEM code page (what cmd and many older tools write, umlauts included).
std::string consoleTextAsUtf8(std::string bytes);

}  // namespace base
