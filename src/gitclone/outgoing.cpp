#include <algorithm>
#include <set>

#include "gitclone/internal.h"
#include "gitclone/refs.h"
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

// Git's settings that would change what the reads below print are set for them alone: paths
// unquoted where possible, the "a/" and "b/" prefixes, no signatures, no outside diff programs.
std::vector<std::string> logCommand(std::vector<std::string> args) {
    std::vector<std::string> all = {"-c",
                                    "core.quotePath=false",
                                    "log",
                                    "--no-color",
                                    "--no-ext-diff",
                                    "--no-textconv",
                                    "--no-show-signature",
                                    "--src-prefix=a/",
                                    "--dst-prefix=b/",
                                    "--reverse",
                                    "--format=%x01%H%x02%s"};
    all.insert(all.end(), args.begin(), args.end());
    return withOutgoing(std::move(all));
}

// A path as git prints it in a diff header: "b/x y" as it is, or C-quoted when it holds a quote,
// a backslash or a control character.
std::string unquote(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 2 >= text.size()) {
            out += c;
            continue;
        }
        c = text[++i];
        switch (c) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'r':
                out += '\r';
                break;
            case 'v':
                out += '\v';
                break;
            default:
                if (c >= '0' && c <= '7' && i + 2 < text.size()) {
                    out += static_cast<char>(((c - '0') << 6) | ((text[i + 1] - '0') << 3) |
                                             (text[i + 2] - '0'));
                    i += 2;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string withoutPrefix(std::string path) {
    if (path.starts_with("b/") || path.starts_with("a/")) path.erase(0, 2);
    return path;
}

struct CommitHeader {
    std::string commit;
    std::string subject;
};
CommitHeader readHeader(std::string_view line) {
    // "\1<id>\2<subject>"
    const auto sep = line.find('\2');
    if (sep == std::string_view::npos) return {std::string(line.substr(1)), {}};
    return {std::string(line.substr(1, sep - 1)), std::string(line.substr(sep + 1))};
}

// "log -z --name-status": per commit "\1<id>\2<subject>" (each one listed, oldest first), then
// NUL-separated status letters
// ("A", "M", "R100", a merge's "AM") each followed by its path, two for a rename or copy.
void readNames(const std::string& out, std::vector<HeldCommit>& into,
               std::vector<OutgoingCommit>& commits) {
    std::vector<std::string_view> parts;
    for (std::size_t p = 0; p <= out.size();) {
        auto end = out.find('\0', p);
        if (end == std::string::npos) end = out.size();
        std::string_view part(out.data() + p, end - p);
        while (!part.empty() && part.front() == '\n') part.remove_prefix(1);
        if (!part.empty()) parts.push_back(part);
        p = end + 1;
    }
    CommitHeader header;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto part = parts[i];
        if (part.front() == '\1') {
            header = readHeader(part);
            commits.push_back({header.commit, header.subject});
            continue;
        }
        const bool twoPaths = part.front() == 'R' || part.front() == 'C';
        if (i + 1 >= parts.size()) break;
        std::string from(parts[++i]);
        std::string to = from;
        if (twoPaths && i + 1 < parts.size()) to = std::string(parts[++i]);
        // A deletion uploads nothing new.
        if (part.find_first_not_of('D') == std::string_view::npos) continue;
        if (SecretName(to) || (twoPaths && SecretName(from))) {
            HeldCommit held;
            held.commit = header.commit;
            held.subject = header.subject;
            held.path = to;
            held.added = part.find('A') != std::string_view::npos || twoPaths;
            into.push_back(std::move(held));
        }
    }
}

// "log -p -U0 --cc": per file its added lines; a line of a merge is added when it is new
// against every parent ("+" in every column). The first line per file that looks like a key.
void readLines(const std::string& out, std::vector<HeldCommit>& into) {
    CommitHeader header;
    std::string path;
    bool added = false;
    bool reported = false;
    std::size_t columns = 0;  // 0 outside a hunk
    int lineNumber = 0;
    for (std::size_t p = 0; p < out.size();) {
        auto end = out.find('\n', p);
        if (end == std::string::npos) end = out.size();
        const std::string_view line(out.data() + p, end - p);
        p = end + 1;
        if (line.empty()) continue;
        if (line.front() == '\1') {
            header = readHeader(line);
            columns = 0;
            continue;
        }
        if (line.starts_with("diff ")) {
            columns = 0;
            added = false;
            reported = false;
            path.clear();
            if (line.starts_with("diff --cc ")) path = unquote(line.substr(10));
            if (line.starts_with("diff --combined ")) path = unquote(line.substr(16));
            continue;
        }
        if (line.front() == '@') {
            columns = line.find_first_not_of('@');
            if (columns == std::string_view::npos || columns < 2) {
                columns = 0;
                continue;
            }
            --columns;
            // "@@ -a,b +c,d @@" / "@@@ -a,b -c,d +e,f @@@": the new side's start.
            const auto plus = line.find(" +");
            lineNumber = plus == std::string_view::npos ? 0 : std::atoi(line.data() + plus + 2);
            continue;
        }
        if (columns == 0) {
            if (line.starts_with("new file mode")) added = true;
            if (line.starts_with("+++ ") && line.substr(4) != "/dev/null") {
                path = withoutPrefix(unquote(line.substr(4)));
            }
            if (line.starts_with("rename to ")) path = unquote(line.substr(10));
            continue;
        }
        if (line.size() < columns || line.front() == '\\') continue;
        const auto prefix = line.substr(0, columns);
        if (prefix.find('-') != std::string_view::npos) continue;  // not in the new file
        const int number = lineNumber++;
        if (reported || prefix.find_first_not_of('+') != std::string_view::npos) continue;
        if (auto kind = SecretKind(line.substr(columns)); !kind.empty()) {
            HeldCommit held;
            held.commit = header.commit;
            held.subject = header.subject;
            held.path = path;
            held.key = std::move(kind);
            held.line = number;
            held.added = added;
            into.push_back(std::move(held));
            reported = true;
        }
    }
}

}  // namespace

std::string ApprovalKey(const std::string& commit, const std::string& path) {
    return commit + ":" + path;
}

base::Result<UploadCheck> CheckUpload(const base::Context& ctx, const std::string& dir,
                                      const std::vector<std::string>& approved) {
    if (!Available()) return notInstalled(Step::Push);
    const auto query = [&](std::vector<std::string> args,
                           std::size_t kept = base::kKeptOutputBytes) {
        GitRun run{Step::Push, dir, std::move(args), {{"GIT_OPTIONAL_LOCKS", "0"}}};
        run.keptOutput = kept;
        return runGit(ctx, run);
    };
    UploadCheck check;
    auto head = RefCommit(dir, "HEAD");
    if (!head) {
        // Not readable from the files (or unborn): git tells.
        auto asked =
            askGit(ctx, {Step::Push, dir, {"rev-parse", "-q", "--verify", "HEAD^{commit}"}});
        if (!asked.ok()) return asked.error();
        if (!*asked) return check;  // nothing committed, nothing to upload
        head = **asked;
    }
    check.head = *head;
    // HEAD is its branch's online copy: nothing goes up, no git run needed.
    if (const auto branch = HeadBranch(dir);
        branch && RefCommit(dir, "refs/remotes/origin/" + *branch) == head) {
        return check;
    }

    // Every commit that would go up, with the names it adds, changes or renames.
    std::vector<HeldCommit> held;
    auto names = query(logCommand({"-z", "--cc", "-M", "--name-status"}), 16 << 20);
    if (!names.ok()) return names.error();
    readNames(names->out, held, check.outgoing);
    if (check.outgoing.empty()) return check;
    auto lines =
        query(logCommand({"-p", "-U0", "--cc", "-M", "-G" + SecretTextPattern()}), 64 << 20);
    if (!lines.ok()) return lines.error();
    readLines(lines->out, held);

    // Every object that would go up; those over the limit are listed last, as "~<id>".
    auto objects = query(withOutgoing({"rev-list", "--objects", "--no-object-names",
                                       "--filter=blob:limit=" + std::to_string(kTooLargeBytes + 1),
                                       "--filter-print-omitted"}),
                         64 << 20);
    if (!objects.ok()) return objects.error();
    // The first object over the limit, and which commit brings it.
    const std::string& list = objects->out;
    for (std::size_t at = list.find("\n~"); at != std::string::npos;) {
        const auto end = list.find('\n', at + 2);
        const std::string id = list.substr(at + 2, end == std::string::npos ? end : end - at - 2);
        if (id.size() >= 40) {
            auto big = query(
                logCommand({"-z", "--cc", "--no-renames", "--name-only", "--find-object=" + id}));
            if (!big.ok()) return big.error();
            // "\1<id>\2<subject>\0\0<path>\0…"
            const std::string& out = big->out;
            if (const auto start = out.find('\1'); start != std::string::npos) {
                const auto headerEnd = out.find('\0', start);
                const auto header = readHeader(std::string_view(out).substr(
                    start, headerEnd == std::string::npos ? out.npos : headerEnd - start));
                auto p = headerEnd == std::string::npos ? out.size() : headerEnd;
                while (p < out.size() && (out[p] == '\0' || out[p] == '\n')) ++p;
                const auto pathEnd = out.find('\0', p);
                HeldCommit h;
                h.commit = header.commit;
                h.subject = header.subject;
                h.path = out.substr(p, pathEnd == std::string::npos ? out.npos : pathEnd - p);
                h.hold = Hold::TooLarge;
                if (!h.path.empty()) held.push_back(std::move(h));
            }
            break;
        }
        at = end == std::string::npos ? end : list.find("\n~", end);
    }

    // Each file once per commit, the too large ones first; approvals left out.
    std::stable_sort(held.begin(), held.end(), [](const HeldCommit& a, const HeldCommit& b) {
        return (a.hold == Hold::TooLarge) > (b.hold == Hold::TooLarge);
    });
    std::set<std::string> seen;
    for (auto& h : held) {
        const std::string key = ApprovalKey(h.commit, h.path);
        if (std::find(approved.begin(), approved.end(), key) != approved.end()) continue;
        if (seen.insert(key).second) check.held.push_back(std::move(h));
    }
    return check;
}

base::Error uploadHeldError(UploadCheck check) {
    std::string message = "upload held back:";
    for (const auto& c : check.held) message += " " + c.commit.substr(0, 12) + ":" + c.path;
    return base::Error::withPayload(std::move(message), UploadHeld{std::move(check)});
}

base::Error heldBackChangedError(std::vector<std::string> paths) {
    std::string message = "held-back files changed online:";
    for (const auto& p : paths) message += " " + p;
    return base::Error::withPayload(std::move(message), HeldBackChanged{std::move(paths)});
}

base::Result<std::set<std::string>> ChangedPaths(const base::Context& ctx, Step step,
                                                 const std::string& dir, const std::string& range) {
    auto out = runGit(ctx, {step,
                            dir,
                            {"diff", "--name-only", "-z", "--no-renames", range},
                            {{"GIT_OPTIONAL_LOCKS", "0"}}});
    if (!out.ok()) return out.error();
    std::set<std::string> paths;
    for (std::size_t p = 0; p < out->out.size();) {
        auto end = out->out.find('\0', p);
        if (end == std::string::npos) end = out->out.size();
        paths.insert(out->out.substr(p, end - p));
        p = end + 1;
    }
    return paths;
}

base::Result<std::vector<std::string>> ChangedOnline(const base::Context& ctx,
                                                     const std::string& dir,
                                                     const std::vector<std::string>& paths) {
    if (!Available()) return notInstalled(Step::Merge);
    if (paths.empty()) return std::vector<std::string>{};
    auto changed = ChangedPaths(ctx, Step::Merge, dir, "HEAD...FETCH_HEAD");
    if (!changed.ok()) return changed.error();
    const std::set<std::string>& online = *changed;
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
