/*
 * Checks how repository URLs are compared, how a folder is classified against a project's URL, and
 * how branches and commits are looked up. The URL comparison is a plain table; the other tests
 * build folders with real git and, for commits, take git's own rev-parse output as the expected
 * value.
 */
#include "gitclone/refs.h"

#include <gtest/gtest.h>

#include "gitfixture.h"

namespace gitclone {
namespace {

TEST(SameRepository, ComparesWithoutUserInfoCaseOfHostAndTrailingParts) {
    // A missing scheme still matches https, but a port on one side only does not, and two empty
    // URLs are not the same repository.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://gitlab.example/g/p.git", "https://gitlab.example/g/p", true},
        {"https://anna:pw@GitLab.Example/g/p.git/", "HTTPS://gitlab.example/g/p", true},
        {"gitlab.example/g/p.git", "https://gitlab.example/g/p", true},
        {"git@GitLab.example:g/p.git", "git@gitlab.example:g/p", true},
        {"https://gitlab.example/g/P", "https://gitlab.example/g/p", false},  // paths keep case
        {"https://gitlab.example/g/p", "https://gitlab.example/g/q", false},
        {"https://gitlab.example:8443/g/p", "https://gitlab.example/g/p", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameRepository(c.a, c.b), c.same) << c.a << " " << c.b;
}

class FolderOwner : public gittest::Repos {};

TEST_F(FolderOwner, OnlyACopyOfTheProjectIsTheProjects) {
    const std::string wc = cloned("eigen");
    EXPECT_EQ(ClassifyFolder(wc, url_ + ".git/"), FolderKind::Project);
    EXPECT_EQ(ClassifyFolder(path("fehlt"), url_), FolderKind::Missing);
    writeFile(path("leer"), "x.txt", "x");
    EXPECT_EQ(ClassifyFolder(path("leer"), url_), FolderKind::Plain);

    // A repository without any origin counts as Foreign, not as Plain.
    git({}, {"init", "--quiet", path("ohne-origin")});
    EXPECT_EQ(ClassifyFolder(path("ohne-origin"), url_), FolderKind::Foreign);
    git({}, {"init", "--quiet", path("fremd")});
    git(path("fremd"), {"remote", "add", "origin", "https://example.invalid/anderes.git"});
    EXPECT_EQ(ClassifyFolder(path("fremd"), url_), FolderKind::Foreign);
    // Quoted and commented values are read as git reads them.
    git(path("fremd"), {"config", "remote.origin.url", url_ + " # x"});
    EXPECT_EQ(OriginURL(path("fremd")), url_ + " # x");
    EXPECT_EQ(ClassifyFolder(path("fremd"), url_), FolderKind::Foreign);
    // A working tree moved elsewhere is not this folder's.
    git(wc, {"config", "core.worktree", path("leer")});
    EXPECT_EQ(ClassifyFolder(wc, url_), FolderKind::Foreign);
}

TEST_F(FolderOwner, RefsReadFromTheFilesMatchGit) {
    const std::string wc = cloned("wc");
    // This unpushed commit keeps HEAD and origin/main apart, so mixing them up would show.
    commitFile(wc, "neu.txt", "x");
    EXPECT_EQ(HeadBranch(wc), "main");
    // rev-parse ends its output with a newline; a missing ref becomes an empty string and fails
    // the comparison.
    EXPECT_EQ(RefCommit(wc, "HEAD").value_or("") + "\n", git(wc, {"rev-parse", "HEAD"}));
    // Moves the refs from single files into packed-refs, so the next lookup has to find them
    // there.
    git(wc, {"pack-refs", "--all"});
    EXPECT_EQ(RefCommit(wc, "refs/remotes/origin/main").value_or("") + "\n",
              git(wc, {"rev-parse", "origin/main"}));
    EXPECT_EQ(RefCommit(wc, "refs/remotes/origin/fehlt"), std::nullopt);
    git(wc, {"fetch", "--quiet", url_, "HEAD"});
    // Nothing was pushed since the clone, so the fetched commit equals origin/main.
    EXPECT_EQ(FetchedCommit(wc).value_or("") + "\n", git(wc, {"rev-parse", "origin/main"}));
    git(wc, {"checkout", "--quiet", "--detach"});
    EXPECT_EQ(HeadBranch(wc), std::nullopt);
}

}  // namespace
}  // namespace gitclone
