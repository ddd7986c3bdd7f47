#include "gitclone/internal.h"
#include "gitclone/refs.h"
#include "gitclone/upload.h"

namespace gitclone {

namespace {

base::Error refused(TakeBackRefused::Reason reason, std::string message) {
    return base::Error::withPayload(std::move(message), TakeBackRefused{reason});
}

}  // namespace

base::Error TakeBackCommits(const base::Context& ctx, const std::string& dir,
                            const std::string& head) {
    if (!Available()) return notInstalled(Step::Reset);
    if (auto err = requireTopLevel(ctx, Step::Reset, dir)) return err;
    // A merge, rebase, cherry-pick, … under way: its state names HEAD.
    if (MergeHeadExists(dir) || UnderwayIn(dir) != Underway::None) {
        return refused(TakeBackRefused::Reason::UnderWay, "an operation is under way");
    }
    const auto branch = HeadBranch(dir);
    const auto online = branch ? RefCommit(dir, "refs/remotes/origin/" + *branch) : std::nullopt;
    if (!online) return refused(TakeBackRefused::Reason::NothingOnline, "no online branch");
    if (RefCommit(dir, "HEAD") != head) {
        return refused(TakeBackRefused::Reason::Moved, "HEAD moved since the check");
    }
    // Only commits that are not online are taken back: the online copy is in HEAD's history.
    auto below = runGit(ctx, {Step::Reset,
                              dir,
                              {"merge-base", "--is-ancestor", *online, head},
                              {{"GIT_OPTIONAL_LOCKS", "0"}},
                              false,
                              {},
                              true});
    if (!below.ok()) return below.error();
    if (below->no) return refused(TakeBackRefused::Reason::NothingOnline, "online copy not below");
    // The branch moves back only while it still is `head` (git checks that under its lock);
    // index and files stay, so every change is still there, staged.
    return runGit(ctx, {Step::Reset,
                        dir,
                        {"update-ref", "-m", "tidewillow: take back commits not online", "HEAD",
                         *online, head}})
        .error();
}

}  // namespace gitclone
