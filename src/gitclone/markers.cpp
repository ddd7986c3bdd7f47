#include "gitclone/markers.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "base/fspath.h"
#include "gitclone/internal.h"

namespace gitclone {

bool HoldsConflictMarkers(const std::string& file) {
    std::ifstream in(base::fsPath(file), std::ios::binary);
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

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines without \r, a marker line cut to its marker.
std::vector<std::string> comparable(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (const char* m : {"<<<<<<< ", ">>>>>>> ", "||||||| "}) {
            if (std::string_view(line).starts_with(m)) line = m;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

base::Result<bool> EditedSinceConflict(const base::Context& ctx, const std::string& dir,
                                       const std::string& path) {
    if (!Available()) return notInstalled(Step::Conflicts);
    const auto file = base::fsPath(dir) / base::fsPath(path);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return false;  // nothing there to overwrite
    // The stages as temporary files in the working copy: "base ours theirs\tpath", "." missing.
    auto staged = runGit(
        ctx, {Step::Conflicts,
              dir,
              {"--literal-pathspecs", "checkout-index", "--stage=all", "--temp", "--", path}});
    if (!staged.ok()) return staged.error();
    std::istringstream fields(staged->out.substr(0, staged->out.find('\t')));
    std::string names[3];
    fields >> names[0] >> names[1] >> names[2];
    std::vector<std::filesystem::path> temps;
    for (const auto& n : names) {
        if (!n.empty() && n != ".") temps.push_back(base::fsPath(dir) / base::fsPath(n));
    }
    struct Cleanup {
        std::vector<std::filesystem::path>& files;
        ~Cleanup() {
            std::error_code e;
            for (const auto& f : files) std::filesystem::remove(f, e);
        }
    } cleanup{temps};
    const bool ours = !names[1].empty() && names[1] != ".";
    const bool theirs = !names[2].empty() && names[2] != ".";
    if (!ours && !theirs) return false;
    std::string expected;
    if (ours && theirs) {
        std::string base = names[0];
        if (base.empty() || base == ".") {
            // Added on both sides: merged against nothing.
            base = ".merge_empty_base";
            temps.push_back(base::fsPath(dir) / base::fsPath(base));
            std::ofstream(temps.back(), std::ios::binary).flush();
        }
        auto merged = runGit(ctx, {Step::Conflicts,
                                   dir,
                                   {"merge-file", "-p", names[1], base, names[2]},
                                   {},
                                   false,
                                   {},
                                   false,
                                   true});
        if (!merged.ok()) return merged.error();
        expected = merged->out;
    } else {
        // One side deleted it: git left the other side's content.
        expected = readAll(base::fsPath(dir) / base::fsPath(ours ? names[1] : names[2]));
    }
    return comparable(readAll(file)) != comparable(expected);
}

}  // namespace gitclone
