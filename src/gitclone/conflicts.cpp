// Conflicts: which files a merge left unresolved, and resolving them one side or the other, or
// the whole merge (concluded or aborted).
#include "gitclone/internal.h"

namespace gitclone {

namespace {

// The fields of a "-z" listing.
std::vector<std::string> fields(const std::string& out) {
    // Each field ends in NUL, so "a", NUL, "b", NUL gives two fields and no empty one after the
    // last. Text without a final NUL still counts as a field.
    std::vector<std::string> result;
    size_t begin = 0;
    while (begin < out.size()) {
        size_t end = out.find('\0', begin);
        if (end == std::string::npos) end = out.size();
        result.push_back(out.substr(begin, end - begin));
        begin = end + 1;
    }
    return result;
}

// Which stages (1 base, 2 ours, 3 theirs) each unmerged path has, in git's order.
base::Result<std::vector<std::pair<std::string, int>>> unmergedStages(const base::Context& ctx,
                                                                      const std::string& dir) {
    auto out = runGit(ctx, {Step::Conflicts, dir, {"ls-files", "-u", "-z"}});
    if (!out.ok()) return out.error();
    std::vector<std::pair<std::string, int>> paths;
    for (const auto& entry : fields(out->out)) {
        // "<mode> <object> <stage>\t<path>"
        const size_t tab = entry.find('\t');
        if (tab == std::string::npos || tab < 1) continue;
        // The stage is the single digit right before the tab, so '2' - '0' gives 2.
        const int stage = entry[tab - 1] - '0';
        const std::string path = entry.substr(tab + 1);
        // Git lists the stages of one path one after another, so comparing with the last path is
        // enough to merge them.
        if (paths.empty() || paths.back().first != path) paths.emplace_back(path, 0);
        // One bit per stage: a path with stages 1 and 3 ends up as 2 | 8 = 10.
        paths.back().second |= 1 << stage;
    }
    return paths;
}

// Reads the bits set by unmergedStages: 14 (all three) is BothModified, 12 (no base) is BothAdded,
// 6 (base and ours) is DeletedByThem, 10 (base and theirs) is DeletedByUs.
ConflictKind kindOf(int stages) {
    const bool base = stages & (1 << 1);
    const bool ours = stages & (1 << 2);
    const bool theirs = stages & (1 << 3);
    if (ours && theirs) return base ? ConflictKind::BothModified : ConflictKind::BothAdded;
    if (base) return ours ? ConflictKind::DeletedByThem : ConflictKind::DeletedByUs;
    return ours ? ConflictKind::AddedByUs : ConflictKind::AddedByThem;
}

// Resolves one path with one side: that side's content, or its deletion.
base::Error takeSide(const base::Context& ctx, const std::string& dir, const std::string& path,
                     bool mine) {
    if (!Available()) return notInstalled(Step::Checkout);
    if (auto err = requireTopLevel(ctx, Step::Checkout, dir)) return err;
    auto stages = unmergedStages(ctx, dir);
    if (!stages.ok()) return stages.error();
    int present = 0;
    for (const auto& [p, s] : *stages) {
        if (p == path) present = s;
    }
    // No bits mean the path is not listed as unmerged, so neither side can be checked out and the
    // file is staged as it is on disk.
    if (present == 0) return MarkResolved(ctx, dir, path);
    const int stage = mine ? 2 : 3;
    // With 6 (base and ours), keeping mine finds bit 4 and checks the file out; taking theirs
    // misses bit 8 and removes it.
    if (present & (1 << stage)) {
        const char* side = mine ? "--ours" : "--theirs";
        if (auto out = runGit(ctx, {Step::Checkout, dir, literal({"checkout", side, "--", path})});
            !out.ok()) {
            return out.error();
        }
        // Checking out one side writes only the working file. The add replaces the path's stages
        // with a single entry, which is what resolves it.
        return runGit(ctx, {Step::Add, dir, literal({"add", "--", path})}).error();
    }
    // That side deleted the file.
    return runGit(ctx, {Step::Checkout, dir, literal({"rm", "-q", "-f", "--", path})}).error();
}

}  // namespace

// Only reads the index, so unlike the functions that write it does not require dir to be the top
// level.
base::Result<std::vector<ConflictedFile>> ConflictedFiles(const base::Context& ctx,
                                                          const std::string& dir) {
    if (!Available()) return notInstalled(Step::Conflicts);
    auto stages = unmergedStages(ctx, dir);
    if (!stages.ok()) return stages.error();
    std::vector<ConflictedFile> files;
    for (const auto& [path, s] : *stages) files.push_back({path, kindOf(s)});
    return files;
}

base::Error KeepMine(const base::Context& ctx, const std::string& dir, const std::string& path) {
    return takeSide(ctx, dir, path, true);
}

base::Error TakeTheirs(const base::Context& ctx, const std::string& dir, const std::string& path) {
    return takeSide(ctx, dir, path, false);
}

// Whatever is on disk becomes the resolution; the content is not inspected, so the file has to be
// edited beforehand.
base::Error MarkResolved(const base::Context& ctx, const std::string& dir,
                         const std::string& path) {
    if (!Available()) return notInstalled(Step::Add);
    if (auto err = requireTopLevel(ctx, Step::Add, dir)) return err;
    // "add -A" records a deletion as well as new content.
    return runGit(ctx, {Step::Add, dir, literal({"add", "-A", "--", path})}).error();
}

// Git refuses this when no merge is in progress, and that comes back as the error.
base::Error AbortMerge(const base::Context& ctx, const std::string& dir) {
    if (!Available()) return notInstalled(Step::Abort);
    if (auto err = requireTopLevel(ctx, Step::Abort, dir)) return err;
    return runGit(ctx, {Step::Abort, dir, {"merge", "--abort"}}).error();
}

// With --no-edit git takes the message it prepared for the merge, and no editor opens to hold up
// the run. While paths are still unmerged git refuses to commit, so every conflict has to be
// resolved first.
base::Error CommitMerge(const base::Context& ctx, const std::string& dir) {
    if (!Available()) return notInstalled(Step::Commit);
    if (auto err = requireTopLevel(ctx, Step::Commit, dir)) return err;
    return runGit(ctx, {Step::Commit, dir, {"commit", "--no-edit"}}).error();
}

}  // namespace gitclone
