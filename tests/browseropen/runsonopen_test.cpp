/*
 * Checks the decision whether opening a file would run it. By name, the extension decides,
 * whatever its case and whatever dots and blanks trail it; outside Windows real files in a
 * temporary folder show that links and the execute permission count as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "browseropen/runsonopen.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

TEST(RunsWhenOpened, ByName) {
    // Only the last extension counts, so x.bat.txt does not run. A name without a dot is no match
    // even if it spells an extension, as bat does, while .sh matches though nothing stands before
    // the dot.
    const struct {
        const char* name;
        bool runs;
    } cases[] = {
        {"a.bat", true},       {"b.CMD", true},      {"c.ps1", true},
        {"d.js", true},        {"e.vbs", true},      {"f.exe", true},
        {"g.lnk", true},       {"h.com", true},      {"i.msi", true},
        {"j.scr", true},       {"k.wsf", true},      {"l.hta", true},
        {"m.jar", true},       {"n.py", true},       {"o.sh", true},
        {"p.bat.", true},     // Windows drops the trailing dot
        {"q.Exe . .", true},  // and blanks
        {"r.appref-ms", true}, {"s.desktop", true},  {".sh", true},
        {"README.md", false},  {"main.cpp", false},  {"run", false},
        {"bat", false},        {"x.bat.txt", false}, {"Makefile", false},
        {"", false},           {"...", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browseropen::RunsWhenOpenedByName(c.name), c.runs) << c.name;
    }
}

#if !defined(_WIN32)
// Outside Windows the file itself counts too: an executable one or a link may run.
TEST(RunsWhenOpened, LinksAndExecutableFiles) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("runsonopen-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto make = [&](const char* name) {
        std::ofstream(dir / name) << "x";
        return (dir / name).string();
    };
    const std::string plain = make("notes.txt");
    const std::string run = make("run");
    // The name has no extension, so this permission alone makes the answer true.
    fs::permissions(run, fs::perms::owner_exec, fs::perm_options::add);
    // The target is the plain notes.txt, which does not run: the link itself is what counts.
    fs::create_symlink(plain, dir / "link.txt");

    EXPECT_FALSE(browseropen::RunsWhenOpened(plain));
    EXPECT_TRUE(browseropen::RunsWhenOpened(run));
    EXPECT_TRUE(browseropen::RunsWhenOpened((dir / "link.txt").string()));
    EXPECT_TRUE(browseropen::RunsWhenOpened(make("tool.SH")));
    // A missing file is judged without an error.
    EXPECT_FALSE(browseropen::RunsWhenOpened((dir / "gone.txt").string()));
    fs::remove_all(dir);
}
#endif

}  // namespace
