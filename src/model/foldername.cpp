/*
 * Judges slugs by their characters and names alone, without looking at the disk. The list check
 * runs the single check on each slug and remembers the accepted names in lower case, so its
 * answers line up with the input by index.
 */
#include "model/foldername.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace model {

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lowerAscii(c); });
    return out;
}

bool allowedChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// Windows opens the device for these names, whatever follows after a dot.
bool isDeviceName(std::string_view name) {
    // Without a dot, find gives npos and substr keeps the whole name. "COM1.tar.gz" is cut at its
    // first dot to "com1".
    const std::string stem = lowerAscii(name.substr(0, name.find('.')));
    static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
    if (std::find(plain.begin(), plain.end(), stem) != plain.end()) return true;
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
           stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

bool isUsableFolderName(const std::string& slug) {
    if (slug.empty() || !std::all_of(slug.begin(), slug.end(), allowedChar)) return false;
    // Windows drops trailing dots ("wetter." is "wetter"); dots only is "." or ".." or worse.
    if (slug.back() == '.') return false;
    return lowerAscii(slug) != ".git" && !isDeviceName(slug);
}

std::vector<bool> usableFolderNames(const std::vector<std::string>& slugs) {
    std::vector<bool> usable;
    usable.reserve(slugs.size());
    std::set<std::string> taken;
    for (const std::string& slug : slugs) {
        // The order of the two tests matters: a refused slug never enters the set. {"Wetter",
        // "wetter"} gives true, false.
        usable.push_back(isUsableFolderName(slug) && taken.insert(lowerAscii(slug)).second);
    }
    return usable;
}

}  // namespace model
