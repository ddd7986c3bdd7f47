#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include <QTemporaryFile>

#include "base/fspath.h"
#include "base/worker.h"
#include "gitclone/internal.h"
#include "gitclone/refs.h"
#include "gitclone/status.h"
#include "gitclone/upload.h"

namespace gitclone {

namespace {

// A NUL-separated pathspec file for --pathspec-from-file: a command line would hold neither a
// hundred thousand paths nor, on Windows, more than 32 767 characters.
class PathspecFile {
  public:
    explicit PathspecFile(const std::vector<std::string>& paths) {
        if (!file_.open()) return;
        for (const auto& p : paths) {
            file_.write(p.data(), static_cast<qint64>(p.size()));
            file_.write("\0", 1);
        }
        ok_ = file_.flush();
        file_.close();
    }
    bool ok() const { return ok_; }
    std::string option() const { return "--pathspec-from-file=" + file_.fileName().toStdString(); }

  private:
    QTemporaryFile file_;
    bool ok_ = false;
};

std::vector<std::string> literal(std::vector<std::string> args, const PathspecFile& specs) {
    args = gitclone::literal(std::move(args));
    args.push_back(specs.option());
    args.push_back("--pathspec-file-nul");
    return args;
}

bool onDisk(const std::string& dir, const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(base::fsPath(dir) / base::fsPath(path), ec).type() !=
           std::filesystem::file_type::not_found;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

base::Error notWritten() {
    return gitError(Step::Add, Failure::GitFailed, "pathspec file not written");
}

// Stages the chosen paths as they are on disk: present ones added, gone ones removed from the
// index. "add" alone fails on a path already out of the index (a deletion or rename someone
// staged with "git rm" or "git mv").
base::Error stage(const base::Context& ctx, const std::string& dir,
                  const std::vector<std::string>& paths, const EnvList& env = {}) {
    std::vector<std::string> present, gone;
    for (const auto& p : paths) (onDisk(dir, p) ? present : gone).push_back(p);
    if (!present.empty()) {
        const PathspecFile specs(present);
        if (!specs.ok()) return notWritten();
        if (auto err = runGit(ctx, {Step::Add, dir, literal({"add", "--all"}, specs), env}).error())
            return err;
    }
    if (!gone.empty()) {
        const PathspecFile specs(gone);
        if (!specs.ok()) return notWritten();
        const auto rm = literal({"rm", "--cached", "-r", "-q", "--ignore-unmatch"}, specs);
        if (auto err = runGit(ctx, {Step::Add, dir, rm, env}).error()) return err;
    }
    return {};
}

base::Result<std::string> headCommit(const base::Context& ctx, const std::string& dir) {
    if (auto head = RefCommit(dir, "HEAD")) return *head;  // read from the files, no git run
    auto head = askGit(ctx, {Step::Commit, dir, {"rev-parse", "-q", "--verify", "HEAD^{commit}"}});
    if (!head.ok()) return head.error();
    return head->value_or(std::string());
}

base::Result<std::string> gitPath(const base::Context& ctx, const std::string& dir,
                                  const std::string& name) {
    auto out = runGit(ctx, {Step::Add, dir, {"rev-parse", "--git-path", name}});
    if (!out.ok()) return out.error();
    std::string path = out->out.substr(0, out->out.find('\n'));
    if (!base::fsPath(path).is_absolute()) path = dir + "/" + path;
    return path;
}

const char* const kPendingName = "tidewillow-commit.pending";

// The marker of a commit from an own index whose real index is not set yet: the commit's
// parent (empty: none) and tree, then the paths, each ending in NUL.
struct Pending {
    std::string parent;
    std::string tree;
    std::vector<std::string> paths;
};

bool writePending(const std::string& file, const Pending& p) {
    std::ofstream out(base::fsPath(file), std::ios::binary | std::ios::trunc);
    out << p.parent << '\0' << p.tree << '\0';
    for (const auto& path : p.paths) out << path << '\0';
    out.close();
    return static_cast<bool>(out);
}

std::optional<Pending> readPending(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> parts;
    for (std::string part; std::getline(in, part, '\0');) parts.push_back(part);
    if (parts.size() < 2) return Pending{};
    return Pending{parts[0], parts[1], {parts.begin() + 2, parts.end()}};
}

void removeFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

// The paths' entries in the real index set to HEAD: the last step of a commit from an own index.
base::Error resetToHead(const std::string& dir, const std::vector<std::string>& paths) {
    const PathspecFile committed(paths);
    if (!committed.ok()) return notWritten();
    // It completes a commit already made, so a cancel does not skip it.
    const auto finish = base::Context::withTimeout(base::appContext(), kStepLimit);
    return runGit(finish, {Step::Commit, dir, literal({"reset", "-q"}, committed)}).error();
}

}  // namespace

base::Result<std::vector<std::string>> UnstageOthersBeforeMergeCommit(
    const base::Context& ctx, const std::string& dir, const std::vector<std::string>& keep) {
    if (!Available()) return notInstalled(Step::Add);
    auto status = ReadStatus(ctx, dir);
    if (!status.ok()) return status.error();
    // What the merge brings: everything the other side changed since the two parted.
    auto brought = ChangedPaths(ctx, Step::Add, dir, "HEAD...MERGE_HEAD");
    if (!brought.ok()) return brought.error();
    const std::set<std::string>& touched = *brought;
    const auto kept = [&](const std::string& path) {
        return std::any_of(keep.begin(), keep.end(), [&](const std::string& k) {
            return path == k || path.starts_with(k + "/");
        });
    };
    std::vector<std::string> unstage, stay;
    for (const auto& e : status->entries) {
        if (!e.staged || e.kind == StatusEntry::Kind::Unmerged) continue;
        if (kept(e.path) || (!e.origPath.empty() && kept(e.origPath))) continue;
        if (touched.count(e.path) || (!e.origPath.empty() && touched.count(e.origPath))) continue;
        // Staged and then changed again: taking it out would lose the staged version.
        if (e.unstaged) {
            stay.push_back(e.path);
            continue;
        }
        unstage.push_back(e.path);
        if (!e.origPath.empty()) unstage.push_back(e.origPath);
    }
    if (!unstage.empty()) {
        // It writes the index: only in a folder that is its own working copy's top.
        if (auto err = requireTopLevel(ctx, Step::Add, dir)) return err;
        const PathspecFile specs(unstage);
        if (!specs.ok()) return notWritten();
        if (auto err =
                runGit(ctx, {Step::Add, dir, literal({"restore", "--staged"}, specs)}).error())
            return err;
    }
    return stay;
}

base::Error FinishInterruptedCommit(const base::Context& ctx, const std::string& dir) {
    const auto file = base::fsPath(dir) / ".git" / kPendingName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    const auto pending = readPending(file);
    if (!pending) return {};
    auto head = askGit(ctx, {Step::Commit, dir, {"rev-parse", "-q", "--verify", "HEAD^{tree}"}});
    if (!head.ok()) return head.error();
    auto parent = askGit(ctx, {Step::Commit, dir, {"rev-parse", "-q", "--verify", "HEAD^1"}});
    if (!parent.ok()) return parent.error();
    // Still the commit the marker was written for: its index entries are set now.
    if (head->value_or("") == pending->tree && parent->value_or("") == pending->parent &&
        !pending->paths.empty()) {
        if (auto err = requireTopLevel(ctx, Step::Commit, dir)) return err;
        if (auto err = resetToHead(dir, pending->paths)) return err;
    }
    removeFile(file);
    return {};
}

base::Result<std::string> CommitPaths(const base::Context& ctx, const std::string& dir,
                                      const CommitRequest& request) {
    if (!Available()) return notInstalled(Step::Add);
    if (auto err = requireTopLevel(ctx, Step::Add, dir)) return err;
    // Each run that writes finishes once started; a cancel ends the commit between two runs.
    const base::Context& own = ctx;

    std::vector<std::string> paths = request.paths;
    if (!request.ignore.empty()) {
        std::vector<std::string> lines;
        for (const auto& p : request.ignore) {
            if (auto line = IgnoreLine(p); !line.empty()) lines.push_back(line);
        }
        auto written = AppendIgnore(dir, lines);
        if (!written.ok()) return written.error();
        // Committed when written now or chosen; an unchosen `.gitignore` stays as it is.
        if (*written && !contains(paths, ".gitignore")) paths.push_back(".gitignore");
    }
    if (paths.empty() && request.untrack.empty()) return std::string();

    // A merge commit records the whole merged index: git refuses a partial one, and leaving out
    // what the merge staged would undo the online side's changes. What someone else staged
    // beside it is taken out first unless chosen; the chosen paths join it.
    if (MergeHeadExists(dir)) {
        std::vector<std::string> keep = paths;
        keep.insert(keep.end(), request.untrack.begin(), request.untrack.end());
        if (auto stay = UnstageOthersBeforeMergeCommit(own, dir, keep); !stay.ok())
            return stay.error();
        if (auto err = stage(own, dir, paths)) return err;
        if (!request.untrack.empty()) {
            const PathspecFile untrack(request.untrack);
            if (!untrack.ok()) return notWritten();
            const auto rm = literal({"rm", "--cached", "-r", "-q", "--ignore-unmatch"}, untrack);
            if (auto err = runGit(own, {Step::Add, dir, rm}).error()) return err;
        }
        if (auto err =
                runGit(own, {Step::Commit, dir, {"commit", "--quiet", "-m", request.message}})
                    .error())
            return err;
        return headCommit(own, dir);
    }

    if (request.untrack.empty()) {
        // A commit naming paths (--only) takes just those and leaves whatever else is staged as
        // it was.
        if (auto err = stage(own, dir, paths)) return err;
        const PathspecFile specs(paths);
        if (!specs.ok()) return notWritten();
        if (auto err = runGit(own, {Step::Commit, dir,
                                    literal({"commit", "--quiet", "--only", "-m", request.message},
                                            specs)})
                           .error())
            return err;
        return headCommit(own, dir);
    }

    // Taking paths out of the index while keeping their files cannot go through "commit
    // --only", which would add them again from the working tree. The commit is made from an
    // index of its own instead: HEAD, the chosen paths, without the untracked ones.
    auto indexPath = gitPath(own, dir, "tidewillow-commit.index");
    if (!indexPath.ok()) return indexPath.error();
    const std::string index = *indexPath;
    struct Removed {
        std::string path;
        ~Removed() { removeFile(base::fsPath(path)); }
    } removeAfterwards{index};
    const EnvList ownIndex = {{"GIT_INDEX_FILE", index}};
    auto head = headCommit(own, dir);
    if (!head.ok()) return head.error();
    std::vector<std::string> readTree = {"read-tree"};
    readTree.push_back(head->empty() ? std::string("--empty") : std::string("HEAD"));
    if (auto err = runGit(own, {Step::Add, dir, readTree, ownIndex}).error()) return err;
    if (auto err = stage(own, dir, paths, ownIndex)) return err;
    const PathspecFile untrack(request.untrack);
    if (!untrack.ok()) return notWritten();
    const auto rmCached = literal({"rm", "--cached", "-r", "-q", "--ignore-unmatch"}, untrack);
    if (auto err = runGit(own, {Step::Add, dir, rmCached, ownIndex}).error()) return err;
    auto tree = runGit(own, {Step::Add, dir, {"write-tree"}, ownIndex});
    if (!tree.ok()) return tree.error();

    // From here on the real index must follow the commit: a marker says so until it does, for
    // the case that this process ends before (FinishInterruptedCommit).
    std::vector<std::string> all = paths;
    all.insert(all.end(), request.untrack.begin(), request.untrack.end());
    auto marker = gitPath(own, dir, kPendingName);
    if (!marker.ok()) return marker.error();
    if (!writePending(*marker, {*head, tree->out.substr(0, tree->out.find('\n')), all})) {
        return gitError(Step::Commit, Failure::GitFailed, "marker not written");
    }
    if (auto err =
            runGit(own, {Step::Commit, dir, {"commit", "--quiet", "-m", request.message}, ownIndex})
                .error()) {
        removeFile(base::fsPath(*marker));
        return err;
    }
    // The real index takes what was committed for these paths; every other entry stays.
    if (auto err = resetToHead(dir, all)) return err;
    removeFile(base::fsPath(*marker));
    return headCommit(own, dir);
}

}  // namespace gitclone
