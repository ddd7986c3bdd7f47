#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "gitclone/internal.h"
#include "gitclone/refs.h"

namespace gitclone {

namespace {

bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::filesystem::path fsPath(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// A clone whose target this call created: removed again unless released after success.
class CreatedFolder {
  public:
    explicit CreatedFolder(std::filesystem::path p) : path_(std::move(p)) {}
    ~CreatedFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    CreatedFolder(const CreatedFolder&) = delete;
    CreatedFolder& operator=(const CreatedFolder&) = delete;
    void release() { path_.clear(); }

  private:
    std::filesystem::path path_;
};

base::Result<bool> listsSomething(const base::Context& ctx, Step step, const std::string& dir,
                                  std::vector<std::string> args) {
    if (!Available()) return notInstalled(step);
    auto out = runGit(ctx, {step, dir, std::move(args)});
    if (!out.ok()) return out.error();
    return !out->out.empty();
}

base::Error runStep(const base::Context& ctx, Step step, const std::string& dir,
                    std::vector<std::string> args) {
    return runGit(ctx, {step, dir, std::move(args)}).error();
}

}  // namespace

base::Error Clone(const base::Context& ctx, const std::string& rawURL, const std::string& target,
                  Credentials creds, ProgressFn progress) {
    if (!Available()) return notInstalled(Step::Clone);
    std::error_code ec;
    const auto targetPath = fsPath(target);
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
    if (!Available()) return notInstalled(Step::Fetch);
    const auto remote = authenticatedURL(Step::Fetch, rawURL, creds);
    if (!remote.ok()) return remote.error();
    if (auto err = requireTopLevel(ctx, Step::Fetch, dir)) return err;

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

base::Error Merge(const base::Context& ctx, const std::string& dir) {
    if (!Available()) return notInstalled(Step::Merge);
    if (base::Error e = ctx.err()) {
        return gitError(Step::Merge,
                        e.is(base::ErrCanceled) ? Failure::Canceled : Failure::Deadline, {}, e);
    }
    // From here on only kStepLimit ends it: a merge killed half-way leaves index.lock or a
    // half-written working copy behind.
    const base::Context own = base::Context::background();
    if (auto err = requireTopLevel(own, Step::Merge, dir)) return err;
    const auto fetched = FetchedCommit(dir);
    if (!fetched) return {};                           // nothing fetched, nothing to merge
    if (fetched == RefCommit(dir, "HEAD")) return {};  // already there
    // A merge whatever pull.rebase says, since the conflict handling expects one; FETCH_HEAD's
    // first commit only, as it holds every fetched branch.
    return runStep(own, Step::Merge, dir, {"merge", "--no-edit", *fetched});
}

base::Error Pull(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds, ProgressFn progress) {
    if (auto err = Fetch(ctx, dir, rawURL, std::move(creds), std::move(progress))) return err;
    return Merge(ctx, dir);
}

base::Error Push(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds, ProgressFn progress) {
    if (!Available()) return notInstalled(Step::Push);
    const auto remote = authenticatedURL(Step::Push, rawURL, creds);
    if (!remote.ok()) return remote.error();
    if (auto err = requireTopLevel(ctx, Step::Push, dir)) return err;
    // The branch (none when HEAD is detached) and its commit (none on an unborn branch).
    const std::string branch = HeadBranch(dir).value_or("");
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
        return {};
    }
    std::vector<std::string> args{"push", "--progress", remote->url};
    // Exactly the commit read here goes up, so the tracking ref can be set to it afterwards.
    if (!branch.empty() && !commit.empty()) args.push_back(commit + ":refs/heads/" + branch);
    if (auto out = runGit(ctx, {Step::Push, dir, args, remote->env, true, progress}); !out.ok()) {
        return out.error();
    }
    if (!branch.empty() && !commit.empty()) {
        // Not being able to note what was pushed does not undo the push.
        runStep(ctx, Step::Push, dir, {"update-ref", "refs/remotes/origin/" + branch, commit});
    }
    return {};
}

base::Result<bool> HasChanges(const base::Context& ctx, const std::string& dir) {
    return listsSomething(ctx, Step::Status, dir, {"status", "--porcelain=v1", "-z"});
}

base::Result<bool> HasConflicts(const base::Context& ctx, const std::string& dir) {
    return listsSomething(ctx, Step::Conflicts, dir, {"ls-files", "-u", "-z"});
}

base::Error Commit(const base::Context& ctx, const std::string& dir, const std::string& message) {
    if (!Available()) return notInstalled(Step::Add);
    if (auto err = requireTopLevel(ctx, Step::Add, dir)) return err;
    if (auto err = runStep(ctx, Step::Add, dir, {"add", "-A"})) return err;
    // A cancel during "add" ends the operation here, with the index whole.
    return runStep(ctx, Step::Commit, dir, {"commit", "-m", message});
}

base::Result<bool> HasIdentity(const base::Context& ctx, const std::string& dir) {
    if (!Available()) return notInstalled(Step::Identity);
    // Without these variables both identities come from the same user.name and user.email:
    // asking for one is enough.
    bool ownVariables = false;
    for (const char* v :
         {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL"}) {
        if (std::getenv(v)) ownVariables = true;
    }
    for (const char* who : {"GIT_AUTHOR_IDENT", "GIT_COMMITTER_IDENT"}) {
        if (!ownVariables && std::string_view(who) == "GIT_COMMITTER_IDENT") break;
        // Without useConfigOnly git would make up an identity from the account and host name.
        auto out =
            runGit(ctx, {Step::Identity, dir, {"-c", "user.useConfigOnly=true", "var", who}});
        if (out.ok()) continue;
        const GitError* failed = out.error().as<GitError>();
        if (failed && failed->failure == Failure::GitFailed) return false;
        return out.error();
    }
    return true;
}

base::Error SetGlobalIdentity(const base::Context& ctx, const std::string& name,
                              const std::string& email) {
    if (!Available()) return notInstalled(Step::Identity);
    if (auto err = runStep(ctx, Step::Identity, {}, {"config", "--global", "user.name", name})) {
        return err;
    }
    return runStep(ctx, Step::Identity, {}, {"config", "--global", "user.email", email});
}

}  // namespace gitclone
