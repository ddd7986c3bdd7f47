/*
 * Runs base::lookPath on Windows against real files and compares what it finds with a table. For a
 * case, the test builds the files in a temporary folder, puts that folder's path in place of "{}",
 * sets PATH and PATHEXT, and moves into a decoy folder for the one lookup. The current folder and
 * the environment belong to the whole process, so these cases must not run in parallel threads.
 * The table holds wide strings, while the lookup takes and returns UTF-8.
 */
#include <gtest/gtest.h>

#include "base/process.h"
#include "win/wintestsupport.h"

namespace {

namespace fs = std::filesystem;

struct LookCase {
    // Becomes the last part of the test's name, so GoogleTest needs it unique in the table and
    // made of letters, digits or underscores.
    const char* label;
    // Files under the test folder; a trailing '\' makes a folder instead.
    std::vector<std::wstring> files;
    // PATH, with "{}" standing for the test folder.
    std::wstring path;
    // The name looked up, "{}" as above.
    std::wstring name;
    // The expected result relative to the test folder; empty: not found.
    std::wstring found;
    std::optional<std::wstring> pathext = L".COM;.EXE;.BAT;.CMD";
};

std::wstring expand(std::wstring s, const std::wstring& root) {
    // The search starts again at the front after a replacement, so root itself must not contain
    // "{}". With root C:\t, "{}\a;{}\b" becomes C:\t\a;C:\t\b in two rounds.
    for (std::size_t at; (at = s.find(L"{}")) != std::wstring::npos;) s.replace(at, 2, root);
    return s;
}

void PrintTo(const LookCase& c, std::ostream* os) {
    *os << c.label;
}

class LookPath : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookPath, FollowsPathAndPathext) {
    const LookCase& c = GetParam();
    wintest::TempDir dir;
    const std::wstring root = dir.path().wstring();
    for (const auto& f : c.files) {
        // back() needs a non-empty entry. "a\tool.exe\" gives a folder with a program's name.
        if (f.back() == L'\\') {
            fs::create_directories(dir.path() / f);
        } else {
            dir.touch(f, "x");
        }
    }
    // The current folder holds decoys that must never be found.
    fs::create_directories(dir.path() / L"cwd");
    // Must be put back before dir goes away, because Windows refuses to remove a folder that is a
    // process's current one.
    const fs::path oldCwd = fs::current_path();
    fs::current_path(dir.path() / L"cwd");
    wintest::ScopedEnv path(L"PATH", expand(c.path, root));
    wintest::ScopedEnv pathext(L"PATHEXT", c.pathext);

    const auto result = base::lookPath(wintest::utf8(expand(c.name, root)));
    fs::current_path(oldCwd);

    if (c.found.empty()) {
        // The message is evaluated only when the check fails, so an empty result is not
        // dereferenced here.
        EXPECT_FALSE(result) << *result;
    } else {
        ASSERT_TRUE(result);
        // The extension comes from PATHEXT, in its spelling: compare as Windows compares paths.
        const std::wstring expected = root + L"\\" + c.found;
        const std::wstring actual = wintest::wide(*result);
        // TRUE ignores case: a\tool.EXE, built with .EXE from PATHEXT, equals a\tool.exe. A failed
        // comparison returns 0 and counts as unequal.
        EXPECT_EQ(CompareStringOrdinal(actual.c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL)
            << *result << " != " << wintest::utf8(expected);
    }
}

// Folder order outranks extension order: a\tool.cmd wins over b\tool.exe although .EXE stands
// before .CMD. In NeverTheCurrentFolder, "." and the empty entry would reach cwd\here.exe and
// "cwd" would reach cwd\cwd\here.exe, so following one of them breaks the case.
INSTANTIATE_TEST_SUITE_P(
    Table, LookPath,
    ::testing::Values(
        LookCase{"FirstFolderWins",
                 {L"a\\tool.exe", L"b\\tool.exe"},
                 L"{}\\a;{}\\b",
                 L"tool",
                 L"a\\tool.exe"},
        LookCase{"FolderBeforeExtensionOrder",
                 {L"a\\tool.cmd", L"b\\tool.exe"},
                 L"{}\\a;{}\\b",
                 L"tool",
                 L"a\\tool.cmd"},
        LookCase{"PathextOrderInAFolder",
                 {L"a\\tool.cmd", L"a\\tool.exe", L"a\\tool.com"},
                 L"{}\\a",
                 L"tool",
                 L"a\\tool.com"},
        LookCase{"PathextAsSet",
                 {L"a\\tool.cmd", L"a\\tool.exe"},
                 L"{}\\a",
                 L"tool",
                 L"a\\tool.cmd",
                 L".CMD;.EXE"},
        LookCase{"PathextUnsetUsesDefaults",
                 {L"a\\tool.bat"},
                 L"{}\\a",
                 L"tool",
                 L"a\\tool.bat",
                 std::nullopt},
        LookCase{
            "NpmIsTheCmdNotTheScript", {L"a\\npm", L"a\\npm.cmd"}, L"{}\\a", L"npm", L"a\\npm.cmd"},
        LookCase{"ExtensionlessFileSkipped",
                 {L"a\\npm", L"b\\npm.cmd"},
                 L"{}\\a;{}\\b",
                 L"npm",
                 L"b\\npm.cmd"},
        LookCase{"OnlyExtensionless", {L"a\\npm"}, L"{}\\a", L"npm", L""},
        LookCase{"KnownExtensionTriedAsIs",
                 {L"a\\tool.cmd", L"a\\tool.cmd.exe"},
                 L"{}\\a",
                 L"tool.cmd",
                 L"a\\tool.cmd"},
        LookCase{"KnownExtensionIgnoresCase",
                 {L"a\\tool.exe"},
                 L"{}\\a",
                 L"tool.exe",
                 L"a\\tool.exe",
                 L".com;.exe"},
        LookCase{"OtherExtensionNotAsIs", {L"a\\notes.txt"}, L"{}\\a", L"notes.txt", L""},
        LookCase{"OtherExtensionGetsPathext",
                 {L"a\\notes.txt", L"a\\notes.txt.exe"},
                 L"{}\\a",
                 L"notes.txt",
                 L"a\\notes.txt.exe"},
        LookCase{"FolderIsNoProgram",
                 {L"a\\tool.exe\\", L"b\\tool.exe"},
                 L"{}\\a;{}\\b",
                 L"tool",
                 L"b\\tool.exe"},
        LookCase{"NeverTheCurrentFolder",
                 {L"cwd\\here.exe", L"cwd\\cwd\\here.exe"},
                 L".;;cwd;{}\\a",
                 L"here",
                 L""},
        LookCase{"QuotedEntryAndTrailingSeparator",
                 {L"b\\tool.exe"},
                 L"\"{}\\a\";\"{}\\b\\\"",
                 L"tool",
                 L"b\\tool.exe"},
        LookCase{"NonAsciiFolder",
                 {L"Grüße 🙂\\tool.exe"},
                 L"{}\\Grüße 🙂",
                 L"tool",
                 L"Grüße 🙂\\tool.exe"},
        LookCase{"AbsolutePathGetsPathext", {L"a\\tool.exe"}, L"", L"{}\\a\\tool", L"a\\tool.exe"},
        LookCase{"RelativePathNotFound", {L"cwd\\a\\tool.exe"}, L"{}\\cwd", L"a\\tool", L""}),
    [](const auto& p) { return std::string(p.param.label); });

// The table's tests register as Table/LookPath, so this plain test can use the bare suite name.
TEST(LookPath, EmptyNameIsNotFound) {
    EXPECT_FALSE(base::lookPath(""));
}

}  // namespace
