#pragma once

#include <string>
#include <vector>

namespace model {

// Whether a project's slug can name its folder under the root folder on every platform: ASCII
// letters, digits, "-", "_" and "."; not made of dots only, not ending in a dot, not ".git", and
// not one of Windows' device names (CON, PRN, AUX, NUL, COM0–COM9, LPT0–LPT9), in any case and
// with any extension ("nul.txt" is the device too).
bool isUsableFolderName(const std::string& slug);

// isUsableFolderName for a whole list, in order; of two slugs equal but for case (one folder on
// Windows and macOS), the later one is refused as well.
std::vector<bool> usableFolderNames(const std::vector<std::string>& slugs);

}  // namespace model
