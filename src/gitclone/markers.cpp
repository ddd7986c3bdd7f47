#include "gitclone/markers.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace gitclone {

bool HoldsConflictMarkers(const std::string& file) {
    std::ifstream in(std::filesystem::path(std::u8string(file.begin(), file.end())),
                     std::ios::binary);
    if (!in) return false;
    int seen = 0;  // 0: none yet, 1: "<<<<<<< " seen, 2: "=======" after it
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string_view l = line;
        if (seen == 0 && l.starts_with("<<<<<<< ")) {
            seen = 1;
        } else if (seen == 1 && l == "=======") {
            seen = 2;
        } else if (seen == 2 && l.starts_with(">>>>>>> ")) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> PathsAnAbortResets(const WorkingStatus& status) {
    std::vector<std::string> paths;
    for (const auto& e : status.entries) {
        if (e.kind == StatusEntry::Kind::Untracked) continue;
        if (!e.origPath.empty()) paths.push_back(e.origPath);
        paths.push_back(e.path);
    }
    return paths;
}

}  // namespace gitclone
