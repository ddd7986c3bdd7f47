#include "gitclone/status.h"

#include <charconv>

#include "gitclone/internal.h"

namespace gitclone {

namespace {

// Splits the first n space-separated fields off a record; the rest (a path, which may hold
// spaces) is returned in rest.
bool splitFields(std::string_view record, size_t n, std::vector<std::string_view>& out,
                 std::string_view& rest) {
    out.clear();
    size_t begin = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t space = record.find(' ', begin);
        if (space == std::string_view::npos) return false;
        out.push_back(record.substr(begin, space - begin));
        begin = space + 1;
    }
    rest = record.substr(begin);
    return !rest.empty();
}

int number(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    int value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

// An ordinary or renamed entry's kind from its two-letter XY code (index, working tree).
StatusEntry::Kind kindOf(char x, char y) {
    if (x == 'A' || y == 'A') return StatusEntry::Kind::Added;
    if (x == 'D' || y == 'D') return StatusEntry::Kind::Deleted;
    return StatusEntry::Kind::Modified;
}

void header(std::string_view line, WorkingStatus& st) {
    constexpr std::string_view kOid = "# branch.oid ";
    constexpr std::string_view kHead = "# branch.head ";
    constexpr std::string_view kUpstream = "# branch.upstream ";
    constexpr std::string_view kAB = "# branch.ab ";
    if (line.starts_with(kOid)) {
        st.unborn = line.substr(kOid.size()) == "(initial)";
    } else if (line.starts_with(kHead)) {
        const auto head = line.substr(kHead.size());
        st.branch = head == "(detached)" ? std::string() : std::string(head);
    } else if (line.starts_with(kUpstream)) {
        // Only a configured upstream is named; whether it exists shows in "branch.ab".
    } else if (line.starts_with(kAB)) {
        const auto ab = line.substr(kAB.size());
        const size_t space = ab.find(' ');
        if (space == std::string_view::npos) return;
        st.hasUpstream = true;
        st.ahead = number(ab.substr(0, space));
        st.behind = number(ab.substr(space + 1));
    }
}

}  // namespace

bool WorkingStatus::hasUnmerged() const {
    for (const auto& e : entries) {
        if (e.kind == StatusEntry::Kind::Unmerged) return true;
    }
    return false;
}

WorkingStatus ParseStatus(std::string_view text) {
    WorkingStatus st;
    std::vector<std::string_view> f;
    std::string_view path;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\0', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view record = text.substr(begin, end - begin);
        begin = end + 1;
        if (record.size() < 2) continue;
        switch (record[0]) {
            case '#':
                header(record, st);
                break;
            case '1':  // 1 XY sub mH mI mW hH hI path
                if (splitFields(record, 8, f, path) && f[1].size() == 2) {
                    StatusEntry e;
                    e.kind = kindOf(f[1][0], f[1][1]);
                    e.path = path;
                    e.staged = f[1][0] != '.';
                    e.unstaged = f[1][1] != '.';
                    st.entries.push_back(std::move(e));
                }
                break;
            case '2': {  // 2 XY sub mH mI mW hH hI Xscore path NUL origPath
                if (begin >= text.size()) break;  // cut off before the old path
                size_t origEnd = text.find('\0', begin);
                if (origEnd == std::string_view::npos) origEnd = text.size();
                const std::string_view orig = text.substr(begin, origEnd - begin);
                begin = origEnd + 1;
                if (splitFields(record, 9, f, path) && f[1].size() == 2) {
                    StatusEntry e;
                    // A copy leaves its source in place: for the user it is a new file.
                    e.kind = f[8].starts_with('C') ? StatusEntry::Kind::Added
                                                   : StatusEntry::Kind::Renamed;
                    e.path = path;
                    e.origPath = orig;
                    e.staged = f[1][0] != '.';
                    e.unstaged = f[1][1] != '.';
                    st.entries.push_back(std::move(e));
                }
                break;
            }
            case 'u':  // u XY sub m1 m2 m3 mW h1 h2 h3 path
                if (splitFields(record, 10, f, path)) {
                    StatusEntry e;
                    e.kind = StatusEntry::Kind::Unmerged;
                    e.path = path;
                    e.staged = true;
                    e.unstaged = true;
                    st.entries.push_back(std::move(e));
                }
                break;
            case '?':
                if (record.size() > 2) {
                    StatusEntry e;
                    e.kind = StatusEntry::Kind::Untracked;
                    e.path = record.substr(2);
                    e.unstaged = true;
                    st.entries.push_back(std::move(e));
                }
                break;
            default:  // '!' (ignored files) and anything newer
                break;
        }
    }
    return st;
}

// Every changed path is read: the commit dialog lists them all (100,000 new files are a few MB).
constexpr std::size_t kStatusOutputLimit = std::size_t{512} << 20;

base::Result<WorkingStatus> ReadStatus(const base::Context& ctx, const std::string& dir) {
    if (!Available()) return notInstalled(Step::Status);
    auto out = runGit(ctx, {Step::Status,
                            dir,
                            {"status", "--porcelain=v2", "--branch", "-z", "--untracked-files=all"},
                            {{"GIT_OPTIONAL_LOCKS", "0"}},
                            false,
                            {},
                            false,
                            false,
                            kStatusOutputLimit});
    if (!out.ok()) return out.error();
    return ParseStatus(out->out);
}

}  // namespace gitclone
