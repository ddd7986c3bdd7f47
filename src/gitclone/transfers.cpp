// Transfers: cloning, fetching, pulling and pushing, with the project's credentials.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/fspath.h"
#include "base/removetree.h"
#include "gitclone/internal.h"
#include "gitclone/refs.h"

namespace gitclone {

namespace {

bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A clone whose target this call created: removed again unless released after success.
class CreatedFolder {
  public:
    explicit CreatedFolder(std::filesystem::path p) : path_(std::move(p)) {}
    ~CreatedFolder() {
        if (path_.empty()) return;
        base::removeTree(path_);  // best effort: git's read-only pack files included
    }
    CreatedFolder(const CreatedFolder&) = delete;
    CreatedFolder& operator=(const CreatedFolder&) = delete;
    void release() { path_.clear(); }

  private:
    std::filesystem::path path_;
};

// What a fetch or push into an existing working copy checks first; the remote to use.
base::Result<AuthenticatedRemote> transferTo(const base::Context& ctx, Step step,
                                             const std::string& dir, const std::string& rawURL,
                                             const Credentials& creds) {
    if (!Available()) return notInstalled(step);
    auto remote = authenticatedURL(step, rawURL, creds);
    if (!remote.ok()) return remote.error();
    if (auto err = requireTopLevel(ctx, step, dir)) return err;
    return remote;
}

}  // namespace

base::Error Clone(const base::Context& ctx, const std::string& rawURL, const std::string& target,
                  Credentials creds, ProgressFn progress) {
    if (!Available()) return notInstalled(Step::Clone);
    std::error_code ec;
    const auto targetPath = base::fsPath(target);
    // Anything there, even a plain file, stops the clone; a failed query lets git decide.
    if (std::filesystem::exists(targetPath, ec) && !ec) {
        return gitError(Step::Clone, Failure::TargetExists, target);
    }
    const auto remote = authenticatedURL(Step::Clone, rawURL, creds);
    if (!remote.ok()) return remote.error();

    // The folder is made here, atomically, so that only a folder this call made is ever
    // removed: one that appeared in the meantime makes the creation fail and is left alone.
    if (targetPath.has_parent_path()) {
        std::filesystem::create_directories(targetPath.parent_path(), ec);
    }
    const bool made = std::filesystem::create_directory(targetPath, ec);
    if (!made && !ec) return gitError(Step::Clone, Failure::TargetExists, target);
    // When it could not be made, git tries and says what is wrong with the place.
    std::optional<CreatedFolder> created;
    if (made) created.emplace(targetPath);
    if (auto out = runGit(ctx, {Step::Clone,
                                {},
                                {"clone", "--progress", remote->url, target},
                                remote->env,
                                true,
                                progress});
        !out.ok()) {
        return out.error();
    }
    // From here on the working copy stays, even when the clean-up fails: the error says why.
    if (created) created->release();
    // The remote keeps no user-info, whatever the raw URL carried.
    const std::string origin = stripUserInfo(NormalizeURL(rawURL));
    return runStep(ctx, Step::CleanRemote, target, {"remote", "set-url", "origin", origin});
}

base::Error Fetch(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                  Credentials creds, ProgressFn progress) {
    const auto remote = transferTo(ctx, Step::Fetch, dir, rawURL, creds);
    if (!remote.ok()) return remote.error();

    // The remote's default branch first: FETCH_HEAD's first line is what Merge merges. The
    // branches also move refs/remotes/origin/*, which tell how far the copy is behind.
    const std::string tracking = "+refs/heads/*:refs/remotes/origin/*";
    auto out = runGit(ctx, {Step::Fetch,
                            dir,
                            {"fetch", "--progress", remote->url, "HEAD", tracking},
                            remote->env,
                            true,
                            progress});
    if (out.ok()) return {};
    const GitError* failed = out.error().as<GitError>();
    if (!failed || failed->failure != Failure::GitFailed) return out.error();
    // A remote without any branch (a project that is still empty) has nothing to merge; the push
    // that follows creates the branch. Asking the remote is sturdier than reading git's message,
    // which depends on the user's language and git's version.
    auto heads =
        runGit(ctx, {Step::Fetch, dir, {"ls-remote", "--heads", remote->url}, remote->env, true});
    if (!heads.ok() || !isBlank(heads->out)) return out.error();
    // Leaves an empty FETCH_HEAD, so that Merge finds nothing left over from an earlier fetch.
    auto empty =
        runGit(ctx, {Step::Fetch, dir, {"fetch", remote->url, tracking}, remote->env, true});
    return empty.ok() ? base::Error{} : empty.error();
}

base::Error Pull(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds, ProgressFn progress) {
    if (auto err = Fetch(ctx, dir, rawURL, std::move(creds), std::move(progress))) return err;
    return Merge(ctx, dir);
}

base::Error Push(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds, ProgressFn progress) {
    const auto remote = transferTo(ctx, Step::Push, dir, rawURL, creds);
    if (!remote.ok()) return remote.error();
    // The branch (none when HEAD is detached) and its commit (none on an unborn branch).
    const SyncBranch sync = BranchToSync(dir);
    const std::string& branch = sync.name;
    // Another branch than the default one follows its own branch online from now on; an
    // upstream on another remote is left as it is and not used. Not being able to set it does
    // not undo the push: the next synchronisation finds the branch by its name.
    const auto trackOnline = [&]() -> base::Error {
        if (!branch.empty() && !sync.isDefault && !sync.upstreamSet) {
            runStep(ctx, Step::Push, dir, {"branch", "--set-upstream-to=origin/" + branch, branch});
        }
        return {};
    };
    std::string commit = RefCommit(dir, "HEAD").value_or("");
    if (commit.empty()) {
        // Unborn, or refs this reading does not know: git tells.
        const auto head =
            askGit(ctx, {Step::Push, dir, {"rev-parse", "-q", "--verify", "HEAD^{commit}"}});
        if (!head.ok()) return head.error();
        commit = head->value_or("");
    }
    // What the last fetch saw online is this commit already: nothing to send.
    if (!branch.empty() && !commit.empty() &&
        RefCommit(dir, "refs/remotes/origin/" + branch) == commit) {
        return trackOnline();
    }
    std::vector<std::string> args{"push", "--progress", remote->url};
    // Exactly the commit read here goes up, so the tracking ref can be set to it afterwards.
    if (!branch.empty() && !commit.empty()) args.push_back(commit + ":refs/heads/" + branch);
    if (auto out = runGit(ctx, {Step::Push, dir, args, remote->env, true, progress}); !out.ok()) {
        return out.error();
    }
    if (!branch.empty() && !commit.empty()) {
        // Not being able to note what was pushed does not undo the push.
        if (runStep(ctx, Step::Push, dir,
                    {"update-ref", "refs/remotes/origin/" + branch, commit})) {
            return {};
        }
        return trackOnline();
    }
    return {};
}

}  // namespace gitclone
