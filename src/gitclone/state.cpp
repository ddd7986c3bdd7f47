// The working copy's state as the project row shows it: changes, the way to the branch online,
// a merge under way.
#include <sstream>

#include "gitclone/internal.h"
#include "gitclone/refs.h"
#include "gitclone/status.h"

namespace gitclone {

namespace {

base::Result<std::string> output(const base::Context& ctx, Step step, const std::string& dir,
                                 std::vector<std::string> args) {
    auto out = runGit(ctx, {step, dir, std::move(args)});
    if (!out.ok()) return out.error();
    return std::move(out.value().out);
}

}  // namespace

State StateOf(const WorkingStatus& status, bool merging) {
    State state{};
    state.localChanges = static_cast<int>(status.entries.size());
    state.conflict = merging || status.hasUnmerged();
    if (status.hasUpstream) {
        state.incoming = status.behind;
        state.outgoing = status.ahead;
        state.onlineKnown = true;
    }
    return state;
}

base::Result<State> ReadState(const base::Context& ctx, const std::string& dir) {
    auto status = ReadStatus(ctx, dir);
    if (!status.ok()) return status.error();
    State state = StateOf(*status, MergeHeadExists(dir));
    // Unmerged paths of someone else's rebase or cherry-pick are not a merge conflict: the
    // conflict assistant's sides would be the wrong way round there.
    state.underway = UnderwayIn(dir);
    if (state.underway != Underway::None) state.conflict = false;
    state.detached = status->branch.empty();
    if (!state.detached && !BranchToSync(dir).isDefault) state.branch = status->branch;
    if (state.onlineKnown || status->branch.empty()) return state;
    // No upstream configured (a copy cloned while the project was empty): compare with the
    // branch of the same name online, when a fetch has brought it.
    const std::string tracking = "refs/remotes/origin/" + status->branch;
    if (!RefCommit(dir, tracking)) return state;
    auto counts =
        output(ctx, Step::Status, dir,
               status->unborn ? std::vector<std::string>{"rev-list", "--count", tracking}
                              : std::vector<std::string>{"rev-list", "--left-right", "--count",
                                                         tracking + "...HEAD"});
    if (!counts.ok()) return counts.error();
    std::istringstream in(*counts);
    in >> state.incoming;
    if (!status->unborn) in >> state.outgoing;
    state.onlineKnown = !in.fail();
    if (!state.onlineKnown) state.incoming = state.outgoing = 0;
    return state;
}

base::Result<bool> MergeInProgress(const base::Context& ctx, const std::string& dir) {
    if (!Available()) return notInstalled(Step::Status);
    // Outside a working copy rev-parse ends with another status than 1: an error.
    auto merging = askGit(ctx, {Step::Status, dir, {"rev-parse", "-q", "--verify", "MERGE_HEAD"}});
    if (!merging.ok()) return merging.error();
    return merging->has_value();
}

}  // namespace gitclone
