/*
 * Starts this very program as the terminal through launcher::OpenTerminal and checks that it comes
 * up in the right folder. The parent names a result file in an environment variable, which the
 * child inherits; the child writes its working folder there during static initialisation and
 * exits, while the parent polls for the file. The folder's name is full of characters that cmd
 * treats specially, so a quoting mistake on the way shows as a different folder or a missing file.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "base/wide_win.h"

#include <string>

#include "launcher/launcher.h"

// The real start through cmd and "start": this test program is also the terminal program it
// starts. Started with TW_LAUNCHER_PROBE set, it writes its working folder (UTF-16) into the
// file named there, and ends before any test runs.
namespace {

// Empty for a variable that is unset or does not fit: in that case the call returns the size it
// needs, which is not below 4096.
std::wstring env(const wchar_t* name) {
    wchar_t buf[4096];
    const DWORD n = GetEnvironmentVariableW(name, buf, 4096);
    return n > 0 && n < 4096 ? std::wstring(buf, n) : std::wstring();
}

// Initialised before main, so a probe exits before gtest starts. In a normal run the variable is
// unset and this becomes false. ExitProcess does not return; the last line only completes the
// lambda.
const bool probeRun = [] {
    const std::wstring out = env(L"TW_LAUNCHER_PROBE");
    if (out.empty()) return false;
    wchar_t cwd[4096];
    const DWORD n = GetCurrentDirectoryW(4096, cwd);
    const std::wstring tmp = out + L".tmp";
    HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // WriteFile counts bytes, and no terminating null is written; readWide divides by the same
    // size.
    WriteFile(f, cwd, n * sizeof(wchar_t), &written, nullptr);
    CloseHandle(f);
    MoveFileW(tmp.c_str(), out.c_str());  // appears whole
    ExitProcess(0);
    return true;
}();

std::string utf8(const std::wstring& w) {
    return base::toUtf8(w);
}

// Empty while the file does not exist yet, which the test's loop takes as a reason to go on
// waiting.
std::wstring readWide(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    wchar_t buf[4096];
    DWORD read = 0;
    ReadFile(f, buf, sizeof buf, &read, nullptr);
    CloseHandle(f);
    return std::wstring(buf, read / sizeof(wchar_t));
}

TEST(LauncherWinStart, NamedProgramStartsInAFolderThatCmdMustNotRead) {
    ASSERT_FALSE(probeRun);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Space, &, ^ and parentheses mean something to cmd, and the ä shows whether the path survives
    // the conversion to UTF-8 and back. The process id keeps runs at the same time apart.
    const std::wstring dir = std::wstring(temp) + L"tw launcher \u00E4 & b^c (" +
                             std::to_wstring(GetCurrentProcessId()) + L")";
    const std::wstring out = std::wstring(temp) + L"tw-launcher-probe-" +
                             std::to_wstring(GetCurrentProcessId()) + L".txt";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    DeleteFileW(out.c_str());
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);

    SetEnvironmentVariableW(L"TW_LAUNCHER_PROBE", out.c_str());
    const base::Error err = launcher::OpenTerminal(utf8(dir), "", utf8(self));
    // The child has its own copy of the environment. Clearing the variable here keeps later
    // children of this process from acting as probes.
    SetEnvironmentVariableW(L"TW_LAUNCHER_PROBE", nullptr);
    ASSERT_FALSE(err) << err.message();

    std::wstring got;
    // Waits at most 600 * 50 ms = 30 s. After that `got` is still empty and the comparison fails.
    for (int i = 0; i < 600 && (got = readWide(out)).empty(); ++i) Sleep(50);
    EXPECT_EQ(utf8(got), utf8(dir));
    DeleteFileW(out.c_str());
    RemoveDirectoryW(dir.c_str());
}

TEST(LauncherWinStart, AvailableFindsProgramsOnPathOnly) {
    EXPECT_TRUE(launcher::Available("cmd"));
    EXPECT_FALSE(launcher::Available("tw-no-such-program"));
}

}  // namespace
