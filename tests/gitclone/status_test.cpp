#include "gitclone/status.h"

#include <filesystem>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/process.h"
#include "gitfixture.h"

namespace gitclone {
namespace {

using namespace std::string_literals;
using Kind = StatusEntry::Kind;
const base::Context bg = base::Context::background();

std::string show(const StatusEntry& e) {
    const char* kinds[] = {"added", "modified", "deleted", "renamed", "unmerged", "untracked"};
    std::string s = std::string(kinds[static_cast<int>(e.kind)]) + " " + e.path;
    if (!e.origPath.empty()) s += " <- " + e.origPath;
    s += e.staged ? " S" : " -";
    s += e.unstaged ? "W" : "-";
    return s;
}

std::set<std::string> shown(const WorkingStatus& st) {
    std::set<std::string> all;
    for (const auto& e : st.entries) all.insert(show(e));
    return all;
}

TEST(ParseStatus, HeadersAndRecords) {
    struct Case {
        std::string name;
        std::string text;
        std::string branch;
        bool unborn, upstream;
        int ahead, behind;
        std::set<std::string> entries;
    };
    const std::string h = " N... 100644 100644 100644 0123 4567 ";
    const Case cases[] = {
        {"detached, nothing changed",
         "# branch.oid 0123\0# branch.head (detached)\0"s,
         "",
         false,
         false,
         0,
         0,
         {}},
        {"unborn branch with a new file",
         "# branch.oid (initial)\0# branch.head main\0? a b\0"s,
         "main",
         true,
         false,
         0,
         0,
         {"untracked a b -W"}},
        {"upstream configured but gone: no figures",
         "# branch.oid 0123\0# branch.head main\0# branch.upstream origin/main\0"s,
         "main",
         false,
         false,
         0,
         0,
         {}},
        {"ahead and behind",
         "# branch.oid 0123\0# branch.head dev\0# branch.upstream origin/dev\0# branch.ab +3 -12\0"s,
         "dev",
         false,
         true,
         3,
         12,
         {}},
        {"ordinary, intent-to-add, copy, ignored and unknown records",
         "# branch.head main\0"s + "1 .A" + h + "x/n.txt\0"s + "1 MD" + h + "m d.txt\0"s + "2 C." +
             h + "C50 copy\0orig\0"s + "! ignored\0"s + "z future\0"s,
         "main",
         false,
         false,
         0,
         0,
         {"added x/n.txt -W", "deleted m d.txt SW", "added copy <- orig S-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkingStatus st = ParseStatus(c.text);
        EXPECT_EQ(st.branch, c.branch);
        EXPECT_EQ(st.unborn, c.unborn);
        EXPECT_EQ(st.hasUpstream, c.upstream);
        EXPECT_EQ(st.ahead, c.ahead);
        EXPECT_EQ(st.behind, c.behind);
        EXPECT_EQ(shown(st), c.entries);
    }
}

TEST(ParseStatus, TruncatedInputIsNoCrash) {
    for (const std::string& text :
         {"2 R. N... 1 2 3 a b R100 new"s, "1 M"s, "u UU x"s, "? "s, "#"s}) {
        EXPECT_TRUE(ParseStatus(text).entries.empty()) << text;
    }
}

class ReadStatusTest : public gittest::Repos {};

TEST_F(ReadStatusTest, EveryKindOfChangeAgainstRealGit) {
    const std::string other = cloned("other");
    // As on Windows: checked out with CRLF line ends.
    git({}, {"config", "--global", "core.autocrlf", "true"});
    const std::string wc = cloned("wc");
    ASSERT_EQ(readFile(wc + "/README"), "eins\r\nzwei\r\n");
    commitFile(wc, "a.txt", "a\n");
    commitFile(wc, "b.txt", "b\n");
    commitFile(wc, "Grüße mit Leerzeichen.txt", "eins\r\nzwei\r\n");
    commitFile(wc, "konflikt.txt", "hier\n");
    commitFile(other, "konflikt.txt", "dort\n");
    git(other, {"push", "--quiet", "origin", "main"});
    git(wc, {"fetch", "--quiet"});
    base::run(bg, base::Command{"git", {"merge", "--quiet", "origin/main"}, wc, {}, {}});

    git(wc, {"mv", "a.txt", "ä b.txt"});
    std::filesystem::remove(wc + "/b.txt");
    writeFile(wc, "neuer Ordner/tief/datei.txt", "neu\n");
    writeFile(wc, "Grüße mit Leerzeichen.txt", "eins\r\nzwei\r\ndrei\r\n");
    // Written again as checked out: no change.
    writeFile(wc, "README", "eins\r\nzwei\r\n");

    const auto st = ReadStatus(bg, wc);
    ASSERT_TRUE(st.ok()) << st.error().message();
    EXPECT_EQ(st->branch, "main");
    EXPECT_FALSE(st->unborn);
    EXPECT_TRUE(st->hasUpstream);
    EXPECT_EQ(st->ahead, 4);
    EXPECT_EQ(st->behind, 1);
    EXPECT_TRUE(st->hasUnmerged());
    EXPECT_EQ(shown(*st), (std::set<std::string>{
                              "renamed ä b.txt <- a.txt S-",
                              "deleted b.txt -W",
                              "untracked neuer Ordner/tief/datei.txt -W",
                              "modified Grüße mit Leerzeichen.txt -W",
                              "unmerged konflikt.txt SW",
                          }));
    EXPECT_FALSE(std::filesystem::exists(wc + "/.git/index.lock"));
}

TEST_F(ReadStatusTest, UnbornDetachedAndNoRepository) {
    const std::string fresh = path("fresh");
    git({}, {"init", "--quiet", fresh});
    auto st = ReadStatus(bg, fresh);
    ASSERT_TRUE(st.ok()) << st.error().message();
    EXPECT_TRUE(st->unborn);
    EXPECT_EQ(st->branch, "main");
    EXPECT_FALSE(st->hasUpstream);

    const std::string wc = cloned("wc");
    git(wc, {"checkout", "--quiet", "--detach"});
    st = ReadStatus(bg, wc);
    ASSERT_TRUE(st.ok()) << st.error().message();
    EXPECT_EQ(st->branch, "");
    EXPECT_TRUE(st->entries.empty());

    // No repository: an error, never an empty status that passes for "nothing to do".
    std::filesystem::create_directories(path("plain"));
    EXPECT_FALSE(ReadStatus(bg, path("plain")).ok());
}

}  // namespace
}  // namespace gitclone
