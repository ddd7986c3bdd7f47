/*
 * Answers questions about a working copy by reading the files under its .git folder directly,
 * without starting git. Small readers load a file and check or trim its text; on them rest a ref
 * lookup, a config lookup and a parser for FETCH_HEAD, and BranchToSync combines all three to
 * decide what a branch is synchronised with. Nothing is cached, so an answer holds only until git
 * next writes to the folder. A file that cannot be opened gives an empty optional or the plainest
 * answer rather than an error.
 */
#include "gitclone/refs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/fspath.h"
#include "gitclone/gitclone.h"
#include "gitclone/internal.h"

namespace gitclone {

namespace {

namespace fs = std::filesystem;

// Takes .git to be a folder. Where it is a file, as in a linked worktree, the paths built below it
// do not open and the readers report nothing.
fs::path gitDir(const std::string& dir) {
    return base::fsPath(dir) / ".git";
}

// An empty file gives an empty string; only one that cannot be opened gives nullopt.
std::optional<std::string> readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string firstLine(const std::string& s) {
    std::string line = s.substr(0, s.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// The full lengths of SHA-1 and SHA-256 ids in hex; an abbreviated id is refused.
bool isHash(const std::string& s) {
    return (s.size() == 40 || s.size() == 64) &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(c) != 0; });
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    // Blank input has to leave here: substr throws when it starts at npos.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The value of a config line: quotes removed, escapes read, a comment after it dropped.
std::string configValue(const std::string& raw) {
    std::string v;
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < raw.size()) {
            // \n and \t become control characters, any other escaped character stands for itself.
            // Reading it here also keeps an escaped quote from toggling quoted.
            const char n = raw[++i];
            v += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else if (!quoted && (c == '#' || c == ';')) {
            // Only outside quotes does this start a comment: "a#b" ; note gives a#b.
            break;
        } else {
            v += c;
        }
    }
    return trim(v);
}

// The last value of key in [section "sub"] (sub empty: [section]); names ignore case, the
// subsection does not.
std::optional<std::string> configGet(const std::string& dir, const std::string& section,
                                     const std::string& sub, const std::string& key) {
    // Only .git/config is read, so global settings and included files do not count. Callers pass
    // section and key in lower case, since only the names from the file are lowered before
    // comparing.
    std::error_code ec;
    if (!fs::is_directory(gitDir(dir), ec)) return std::nullopt;
    const auto text = readText(gitDir(dir) / "config");
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    bool inSection = false;
    std::optional<std::string> value;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            if (close == std::string::npos) continue;
            std::string head = t.substr(1, close - 1);
            std::string name = head, subsection;
            if (const size_t q = head.find('"'); q != std::string::npos) {
                name = trim(head.substr(0, q));
                const size_t q2 = head.rfind('"');
                // [branch "main"] gives the name branch and the subsection main. With a single
                // quote mark q2 equals q, and the subsection stays empty.
                subsection = q2 > q ? head.substr(q + 1, q2 - q - 1) : std::string();
            }
            inSection = lower(name) == section && subsection == sub;
            t = trim(t.substr(close + 1));  // "[core] bare = false" on one line
            if (t.empty()) continue;
        }
        if (!inSection) continue;
        const size_t eq = t.find('=');
        const std::string name = lower(trim(t.substr(0, eq)));
        if (name != key) continue;
        // A key without "=" is git's short form for true. The loop goes on after a match, so a
        // later line overrides an earlier one.
        value = eq == std::string::npos ? std::string("true") : configValue(t.substr(eq + 1));
    }
    return value;
}

// scheme://[user@]host/path or user@host:path, made comparable.
std::string comparable(const std::string& raw) {
    std::string url = stripUserInfo(NormalizeURL(trim(raw)));
    if (const size_t sep = url.find("://"); sep != std::string::npos) {
        // The search starts behind "://", so the slash found is the one that begins the path.
        // Scheme and host are lowered, while the path keeps its case.
        const size_t hostEnd = url.find('/', sep + 3);
        const size_t end = hostEnd == std::string::npos ? url.size() : hostEnd;
        url = lower(url.substr(0, end)) + url.substr(end);
    } else if (const size_t at = url.find('@'); at != std::string::npos) {
        // scp-like "user@host:path": the user goes, the host ignores case.
        url = url.substr(at + 1);
        const size_t colon = url.find(':');
        if (colon != std::string::npos) url = lower(url.substr(0, colon)) + url.substr(colon);
    }
    // Removing one ending can uncover another, hence the loop: x/repo.git/ loses the slash, then
    // .git, and ends as x/repo.
    while (true) {
        if (url.ends_with("/")) {
            url.pop_back();
        } else if (url.ends_with(".git")) {
            url.resize(url.size() - 4);
        } else {
            break;
        }
    }
    return url;
}

}  // namespace

// A detached HEAD holds a bare id and gives nullopt. The ref itself is not looked up, so a branch
// without commits still has its name returned.
std::optional<std::string> HeadBranch(const std::string& dir) {
    const auto head = readText(gitDir(dir) / "HEAD");
    if (!head) return std::nullopt;
    const std::string line = firstLine(*head);
    constexpr std::string_view kPrefix = "ref: refs/heads/";
    if (!line.starts_with(kPrefix)) return std::nullopt;
    return line.substr(kPrefix.size());
}

std::optional<std::string> RefCommit(const std::string& dir, const std::string& ref) {
    std::string name = ref;
    // Symbolic refs are followed for at most five lookups, which ends a chain that points back at
    // itself.
    for (int hops = 0; hops < 5; ++hops) {
        // Checked on every hop, because the next name comes from a file's content and must not
        // lead out of .git.
        if (name.find("..") != std::string::npos) return std::nullopt;
        // The loose file comes first because packed-refs may still list an older commit for the
        // same ref.
        if (const auto loose = readText(gitDir(dir) / base::fsPath(name))) {
            const std::string line = firstLine(*loose);
            if (isHash(line)) return line;
            if (!line.starts_with("ref: ")) return std::nullopt;
            name = line.substr(5);
            continue;
        }
        const auto packed = readText(gitDir(dir) / "packed-refs");
        if (!packed) return std::nullopt;
        std::istringstream in(*packed);
        std::string line;
        while (std::getline(in, line)) {
            // "#" starts the header; "^" lines give the commit behind the annotated tag listed
            // above them.
            if (line.empty() || line[0] == '#' || line[0] == '^') continue;
            const size_t space = line.find(' ');
            if (space != std::string::npos && firstLine(line.substr(space + 1)) == name) {
                const std::string hash = line.substr(0, space);
                return isHash(hash) ? std::optional(hash) : std::nullopt;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> FetchedCommit(const std::string& dir) {
    const auto text = readText(gitDir(dir) / "FETCH_HEAD");
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // "<hash>\t<empty or not-for-merge>\t<description>"
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        if (line.compare(tab + 1, 13, "not-for-merge") == 0) continue;
        const std::string hash = line.substr(0, tab);
        if (isHash(hash)) return hash;
    }
    return std::nullopt;
}

bool MergeHeadExists(const std::string& dir) {
    std::error_code ec;
    return fs::exists(gitDir(dir) / "MERGE_HEAD", ec);
}

// Rebase is looked for first, as a stopped one can leave CHERRY_PICK_HEAD too. A merge is not
// reported here; MergeHeadExists tells that.
Underway UnderwayIn(const std::string& dir) {
    std::error_code ec;
    const fs::path git = gitDir(dir);
    if (fs::exists(git / "rebase-merge", ec)) return Underway::Rebase;
    // "git am" and the apply backend of rebase share the folder; "applying" marks am.
    if (fs::exists(git / "rebase-apply", ec)) {
        return fs::exists(git / "rebase-apply" / "applying", ec) ? Underway::Am : Underway::Rebase;
    }
    if (fs::exists(git / "CHERRY_PICK_HEAD", ec)) return Underway::CherryPick;
    if (fs::exists(git / "REVERT_HEAD", ec)) return Underway::Revert;
    if (fs::exists(git / "BISECT_LOG", ec)) return Underway::Bisect;
    return Underway::None;
}

SyncBranch BranchToSync(const std::string& dir) {
    SyncBranch b;
    b.name = HeadBranch(dir).value_or("");
    if (b.name.empty()) return b;
    b.online = b.name;
    const auto remote = configGet(dir, "branch", b.name, "remote");
    const auto merge = configGet(dir, "branch", b.name, "merge");
    constexpr std::string_view kHeads = "refs/heads/";
    // Only an upstream on origin replaces the assumed equal name: main with merge =
    // refs/heads/trunk gets online "trunk".
    if (remote == "origin" && merge && merge->starts_with(kHeads)) {
        b.online = merge->substr(kHeads.size());
        b.upstreamSet = true;
    }
    const auto defaultHead = readText(gitDir(dir) / "refs" / "remotes" / "origin" / "HEAD");
    constexpr std::string_view kOrigin = "ref: refs/remotes/origin/";
    if (defaultHead && firstLine(*defaultHead).starts_with(kOrigin)) {
        b.isDefault = firstLine(*defaultHead).substr(kOrigin.size()) == b.name;
    } else {
        // Without a usable origin/HEAD, the branch counts as the default if nothing was fetched or
        // if its remote-tracking ref is at the commit FETCH_HEAD marks for merging.
        const auto fetched = FetchedCommit(dir);
        b.isDefault = !fetched || RefCommit(dir, "refs/remotes/origin/" + b.online) == fetched;
    }
    return b;
}

std::filesystem::path IndexLockPath(const std::string& dir) {
    return gitDir(dir) / "index.lock";
}

std::optional<std::string> OriginURL(const std::string& dir) {
    return configGet(dir, "remote", "origin", "url");
}

bool MovesWorkTree(const std::string& dir) {
    // Being set is what counts, whatever the value; ClassifyFolder then treats the folder as
    // foreign.
    return configGet(dir, "core", "", "worktree").has_value();
}

bool SameRepository(const std::string& a, const std::string& b) {
    // A blank first address matches nothing, otherwise two blank ones would pass as the same
    // repository.
    return !trim(a).empty() && comparable(a) == comparable(b);
}

FolderKind ClassifyFolder(const std::string& dir, const std::string& projectURL) {
    std::error_code ec;
    const fs::path p = base::fsPath(dir);
    if (!fs::exists(p, ec)) return FolderKind::Missing;
    if (!fs::exists(p / ".git", ec)) return FolderKind::Plain;
    const auto origin = OriginURL(dir);
    // A .git that is not a folder ends here as well, since configGet then finds no origin.
    if (!origin || MovesWorkTree(dir) || !SameRepository(*origin, projectURL)) {
        return FolderKind::Foreign;
    }
    return FolderKind::Project;
}

}  // namespace gitclone
