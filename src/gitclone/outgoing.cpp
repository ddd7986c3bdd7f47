#include <algorithm>
#include <set>

#include "gitclone/internal.h"
#include "gitclone/upload.h"

namespace gitclone {

namespace {

// The commits not online yet: everything of HEAD that no remote-tracking ref of origin holds.
// An unborn HEAD has none (--ignore-missing).
const std::vector<std::string> kOutgoing = {"--ignore-missing", "HEAD", "--not",
                                            "--remotes=origin"};

std::vector<std::string> withOutgoing(std::vector<std::string> args,
                                      const std::vector<std::string>& pathspecs = {}) {
    args.insert(args.end(), kOutgoing.begin(), kOutgoing.end());
    if (!pathspecs.empty()) {
        args.push_back("--");
        args.insert(args.end(), pathspecs.begin(), pathspecs.end());
    }
    return args;
}

// "git log -z --format=%x01%H%x02%s --name-only": per commit "\1<id>\2<subject>\0\n" and then
// its paths, each ending in "\0".
void readAdded(const std::string& out, Hold hold, std::vector<HeldCommit>& into) {
    std::size_t at = 0;
    while ((at = out.find('\1', at)) != std::string::npos) {
        const auto sep = out.find('\2', at);
        const auto subjectEnd = out.find('\0', sep == std::string::npos ? at : sep);
        if (sep == std::string::npos || subjectEnd == std::string::npos) return;
        HeldCommit held;
        held.commit = out.substr(at + 1, sep - at - 1);
        held.subject = out.substr(sep + 1, subjectEnd - sep - 1);
        held.hold = hold;
        std::size_t p = subjectEnd + 1;
        if (p < out.size() && out[p] == '\n') ++p;
        const auto next = out.find('\1', p);
        while (p < out.size() && p != next) {
            const auto end = out.find('\0', p);
            if (end == std::string::npos || (next != std::string::npos && end > next)) break;
            held.path = out.substr(p, end - p);
            if (!held.path.empty()) into.push_back(held);
            p = end + 1;
        }
        at = p;
    }
}

const std::vector<std::string> kAddedLog = {
    "log",        "-z", "--reverse", "--no-renames", "--format=%x01%H%x02%s", "--diff-filter=A",
    "--name-only"};

}  // namespace

base::Result<std::vector<HeldCommit>> CheckOutgoing(const base::Context& ctx,
                                                    const std::string& dir) {
    if (!Available()) return notInstalled(Step::Push);
    const auto query = [&](std::vector<std::string> args) {
        return runGit(ctx, {Step::Push, dir, std::move(args), {{"GIT_OPTIONAL_LOCKS", "0"}}});
    };
    // Every object that would go up; those over the limit are listed last, as "~<id>". Nothing
    // at all when nothing waits to go online.
    auto objects = query(withOutgoing({"rev-list", "--objects", "--no-object-names",
                                       "--filter=blob:limit=" + std::to_string(kTooLargeBytes + 1),
                                       "--filter-print-omitted"}));
    if (!objects.ok()) return objects.error();
    if (objects->out.find_first_not_of(" \n") == std::string::npos) {
        return std::vector<HeldCommit>{};
    }

    std::vector<HeldCommit> held;
    auto names = query(withOutgoing(kAddedLog, SecretNamePathspecs()));
    if (!names.ok()) return names.error();
    readAdded(names->out, Hold::Secret, held);
    auto texts = query(withOutgoing([&] {
        auto args = kAddedLog;
        args.push_back("-G" + SecretTextPattern());
        return args;
    }()));
    if (!texts.ok()) return texts.error();
    readAdded(texts->out, Hold::Secret, held);

    // The first object over the limit, and which commit adds it.
    const std::string& list = objects->out;
    for (std::size_t at = list.find("\n~"); at != std::string::npos;) {
        const auto end = list.find('\n', at + 2);
        const std::string id = list.substr(at + 2, end == std::string::npos ? end : end - at - 2);
        if (id.size() >= 40) {
            auto big = query(withOutgoing([&] {
                auto args = kAddedLog;
                args.push_back("--find-object=" + id);
                return args;
            }()));
            if (!big.ok()) return big.error();
            readAdded(big->out, Hold::TooLarge, held);
            break;
        }
        at = end == std::string::npos ? end : list.find("\n~", end);
    }

    // Each file once, under the commit that adds it first.
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<HeldCommit> unique;
    for (auto& h : held) {
        if (seen.emplace(h.commit, h.path).second) unique.push_back(std::move(h));
    }
    return unique;
}

base::Error uploadHeldError(std::vector<HeldCommit> commits) {
    std::string message = "upload held back:";
    for (const auto& c : commits) message += " " + c.commit.substr(0, 12) + ":" + c.path;
    return base::Error::withPayload(std::move(message), UploadHeld{std::move(commits)});
}

std::vector<HeldCommit> WithoutApproved(std::vector<HeldCommit> held,
                                        const std::vector<std::string>& approved) {
    std::erase_if(held, [&](const HeldCommit& h) {
        return std::find(approved.begin(), approved.end(), h.commit) != approved.end();
    });
    return held;
}

base::Error heldBackChangedError(std::vector<std::string> paths) {
    std::string message = "held-back files changed online:";
    for (const auto& p : paths) message += " " + p;
    return base::Error::withPayload(std::move(message), HeldBackChanged{std::move(paths)});
}

base::Result<std::vector<std::string>> ChangedOnline(const base::Context& ctx,
                                                     const std::string& dir,
                                                     const std::vector<std::string>& paths) {
    if (!Available()) return notInstalled(Step::Merge);
    if (paths.empty()) return std::vector<std::string>{};
    auto out = runGit(ctx, {Step::Merge,
                            dir,
                            {"diff", "--name-only", "-z", "--no-renames", "HEAD...FETCH_HEAD"},
                            {{"GIT_OPTIONAL_LOCKS", "0"}}});
    if (!out.ok()) return out.error();
    std::set<std::string> online;
    for (std::size_t p = 0; p < out->out.size();) {
        auto end = out->out.find('\0', p);
        if (end == std::string::npos) end = out->out.size();
        online.insert(out->out.substr(p, end - p));
        p = end + 1;
    }
    std::vector<std::string> both;
    for (const auto& path : paths) {
        // A folder ("x/") is held back with everything in it.
        if (!path.empty() && path.back() == '/') {
            auto it = online.lower_bound(path);
            if (it != online.end() && it->compare(0, path.size(), path) == 0) both.push_back(*it);
        } else if (online.count(path)) {
            both.push_back(path);
        }
    }
    return both;
}

}  // namespace gitclone
