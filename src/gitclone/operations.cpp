// The local operations: merging, committing, the questions about the working copy and the
// author's identity.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/removetree.h"
#include "gitclone/internal.h"
#include "gitclone/refs.h"

namespace gitclone {

namespace {

base::Result<bool> listsSomething(const base::Context& ctx, Step step, const std::string& dir,
                                  std::vector<std::string> args) {
    if (!Available()) return notInstalled(step);
    auto out = runGit(ctx, {step, dir, std::move(args)});
    if (!out.ok()) return out.error();
    return !out->out.empty();
}

}  // namespace

base::Error Merge(const base::Context& ctx, const std::string& dir, ProgressFn progress) {
    if (!Available()) return notInstalled(Step::Merge);
    if (base::Error e = ctx.err()) {
        return gitError(Step::Merge,
                        e.is(base::ErrCanceled) ? Failure::Canceled : Failure::Deadline, {}, e);
    }
    // From here on the caller's cancel does not end it: a merge killed half-way leaves
    // index.lock or a half-written working copy behind.
    const auto deadline = ctx.deadline();
    const base::Context own =
        deadline ? base::Context::withDeadline(base::Context::background(), *deadline)
                 : base::Context::background();
    if (auto err = requireTopLevel(own, Step::Merge, dir)) return err;
    // The default branch takes in what the remote's HEAD is (FETCH_HEAD's first commit, as it
    // holds every fetched branch); another branch its own branch online, and nothing else.
    const SyncBranch branch = BranchToSync(dir);
    const auto fetched = branch.isDefault ? FetchedCommit(dir)
                                          : RefCommit(dir, "refs/remotes/origin/" + branch.online);
    if (!fetched) return {};                           // nothing fetched, nothing to merge
    if (fetched == RefCommit(dir, "HEAD")) return {};  // already there
    // A merge whatever pull.rebase says, since the conflict handling expects one. It may take
    // long (large files, a slow disk, a virus scanner): only git falling silent ends it.
    GitRun run{Step::Merge, dir, {"merge", "--progress", "--no-edit", *fetched}};
    run.untilSilent = true;
    run.progress = std::move(progress);
    return runGit(own, run).error();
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
