#pragma once

#include <filesystem>
#include <string>

namespace base {

// A path of the app's own (UTF-8 in a std::string) as the file system reads it, on Windows too.
inline std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace base
