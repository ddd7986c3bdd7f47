#include <filesystem>

#include <QTemporaryFile>

#include "base/fspath.h"
#include "gitclone/internal.h"
#include "gitclone/refs.h"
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

bool exists(const std::string& dir, const char* name) {
    std::error_code ec;
    return std::filesystem::exists(base::fsPath(dir) / name, ec);
}

}  // namespace

base::Error CommitPaths(const base::Context& ctx, const std::string& dir,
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
        if (exists(dir, ".gitignore")) paths.push_back(".gitignore");
    }
    if (paths.empty() && request.untrack.empty()) return {};

    const PathspecFile specs(paths);
    if (!specs.ok()) return gitError(Step::Add, Failure::GitFailed, "pathspec file not written");

    // A merge commit records the whole merged index: git refuses a partial one, and leaving out
    // what the merge staged would undo the online side's changes. The chosen paths join it.
    if (MergeHeadExists(dir)) {
        if (!paths.empty()) {
            if (auto err = runGit(own, {Step::Add, dir, literal({"add", "--all"}, specs)}).error())
                return err;
        }
        if (!request.untrack.empty()) {
            const PathspecFile untrack(request.untrack);
            if (!untrack.ok())
                return gitError(Step::Add, Failure::GitFailed, "pathspec file not written");
            const auto rm = literal({"rm", "--cached", "-r", "-q", "--ignore-unmatch"}, untrack);
            if (auto err = runGit(own, {Step::Add, dir, rm}).error()) return err;
        }
        return runGit(own, {Step::Commit, dir, {"commit", "--quiet", "-m", request.message}})
            .error();
    }

    if (request.untrack.empty()) {
        // "add" also stages the deletions among them; a commit naming paths (--only) takes just
        // those and leaves whatever else is staged as it was.
        if (auto out = runGit(own, {Step::Add, dir, literal({"add", "--all"}, specs)}); !out.ok()) {
            return out.error();
        }
        return runGit(own, {Step::Commit, dir,
                            literal({"commit", "--quiet", "--only", "-m", request.message}, specs)})
            .error();
    }

    // Taking paths out of the index while keeping their files cannot go through "commit
    // --only", which would add them again from the working tree. The commit is made from an
    // index of its own instead: HEAD, the chosen paths, without the untracked ones.
    auto indexPath =
        runGit(own, {Step::Add, dir, {"rev-parse", "--git-path", "tidewillow-commit.index"}});
    if (!indexPath.ok()) return indexPath.error();
    std::string index = indexPath->out.substr(0, indexPath->out.find('\n'));
    if (!base::fsPath(index).is_absolute()) {
        index = dir + "/" + index;
    }
    struct Removed {
        std::string path;
        ~Removed() {
            std::error_code ec;
            std::filesystem::remove(base::fsPath(path), ec);
        }
    } removeAfterwards{index};
    const EnvList ownIndex = {{"GIT_INDEX_FILE", index}};
    auto head = askGit(own, {Step::Add, dir, {"rev-parse", "-q", "--verify", "HEAD^{commit}"}});
    if (!head.ok()) return head.error();
    std::vector<std::string> readTree = {"read-tree"};
    readTree.push_back(*head ? std::string("HEAD") : std::string("--empty"));
    if (auto err = runGit(own, {Step::Add, dir, readTree, ownIndex}).error()) return err;
    if (!paths.empty()) {
        if (auto err =
                runGit(own, {Step::Add, dir, literal({"add", "--all"}, specs), ownIndex}).error())
            return err;
    }
    const PathspecFile untrack(request.untrack);
    if (!untrack.ok()) return gitError(Step::Add, Failure::GitFailed, "pathspec file not written");
    const auto rmCached = literal({"rm", "--cached", "-r", "-q", "--ignore-unmatch"}, untrack);
    if (auto err = runGit(own, {Step::Add, dir, rmCached, ownIndex}).error()) return err;
    if (auto err =
            runGit(own, {Step::Commit, dir, {"commit", "--quiet", "-m", request.message}, ownIndex})
                .error())
        return err;
    // The real index takes what was committed for these paths; every other entry stays.
    std::vector<std::string> all = paths;
    all.insert(all.end(), request.untrack.begin(), request.untrack.end());
    const PathspecFile committed(all);
    if (!committed.ok())
        return gitError(Step::Add, Failure::GitFailed, "pathspec file not written");
    return runGit(own, {Step::Commit, dir, literal({"reset", "-q"}, committed)}).error();
}

}  // namespace gitclone
