#include "model/foldername.h"

namespace model {

bool isUsableFolderName(const std::string& slug) {
    if (slug.empty() || slug == "." || slug == "..") return false;
    for (char c : slug) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::vector<bool> usableFolderNames(const std::vector<std::string>& slugs) {
    std::vector<bool> usable;
    usable.reserve(slugs.size());
    for (const auto& s : slugs) usable.push_back(isUsableFolderName(s));
    return usable;
}

}  // namespace model
