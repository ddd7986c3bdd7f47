// The Windows behaviours of the tool paths, under Wine: console windows of children, the search
// path read from the registry, winget's exit codes, and terminals that start the installed tool.
#include <gtest/gtest.h>

#include "base/consoletext_win.h"
#include "base/process.h"
#include "base/searchpath.h"
#include "base/searchpath_win.h"
#include "installer/installer.h"
#include "launcher/launcher.h"
#include "win/wintestsupport.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as written, which the comparisons below depend on. A file that cannot
// be opened reads as an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Existing is not enough: a file is there as soon as its writer creates it, before it has any
// content.
bool waitForFile(const fs::path& p, std::chrono::milliseconds timeout = 20000ms) {
    return wintest::waitUntil([&] { return fs::exists(p) && !readFile(p).empty(); }, timeout);
}

// A "Path" value of an Environment key, set for one scope and put back afterwards.
class ScopedRegistryPath {
  public:
    // Only writes the registry; a test must call base::refreshSearchPath() itself before the
    // program's search path follows.
    ScopedRegistryPath(HKEY root, const wchar_t* key, const std::wstring& value, DWORD type)
        : root_(root), key_(key) {
        DWORD bytes = 0;
        // The first call asks for the size in bytes. RRF_NOEXPAND saves references such as
        // %SystemRoot% as text; expanded, they would be written back as fixed folders. If there is
        // no value, old_ stays empty and the destructor deletes the one set here.
        if (RegGetValueW(root, key, L"Path", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                         &oldType_, nullptr, &bytes) == ERROR_SUCCESS) {
            std::wstring old(bytes / sizeof(wchar_t), L'\0');
            RegGetValueW(root, key, L"Path", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                         &oldType_, old.data(), &bytes);
            // The size reported by the registry includes the terminating null, which must not
            // become part of the string.
            old.resize(wcsnlen(old.c_str(), old.size()));
            old_ = old;
        }
        set(value, type);
    }
    ~ScopedRegistryPath() {
        if (old_) {
            set(*old_, oldType_);
        } else {
            RegDeleteKeyValueW(root_, key_, L"Path");
        }
        // The search path was read while the test value stood, so it has to be read again after
        // the old value is back.
        base::refreshSearchPath();
    }

  private:
    void set(const std::wstring& value, DWORD type) {
        // The size is in bytes and includes the terminator: a value of 4 characters takes (4 + 1)
        // * 2 = 10.
        RegSetKeyValueW(root_, key_, L"Path", type, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    HKEY root_;
    // Kept as a pointer, not copied, so the text must outlive this object; the callers pass
    // literals or a constant.
    const wchar_t* key_;
    DWORD oldType_ = REG_EXPAND_SZ;
    std::optional<std::wstring> old_;
};

constexpr wchar_t kMachineKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Narrows PATH to the test program's folder, where tw_winchild lies, and the system folder, so
// that tools installed on the machine do not get in the way.
class WindowsPaths : public ::testing::Test {
  protected:
    wintest::TempDir dir;
    wintest::ScopedEnv path{L"PATH", wintest::ownFolder() + L";" + wintest::systemFolder()};
};

TEST_F(WindowsPaths, CapturedChildrenAndTheStartStepGetNoConsoleWindow) {
    const auto run =
        base::run(base::Context::background(), {"tw_winchild", {"console"}, {}, {}, {}});
    ASSERT_FALSE(run.error) << run.error.message();
    EXPECT_EQ(run.output, "nowindow other-in\n");

    // A detached child's output is not captured, so it is told to write its report to a file. That
    // report has no line end, unlike the one on standard output above.
    const fs::path report = dir.path() / L"detached.txt";
    ASSERT_FALSE(base::startDetached(
        {"tw_winchild", {"console", wintest::utf8(report.wstring())}, {}, {}, {}}));
    ASSERT_TRUE(waitForFile(report));
    EXPECT_EQ(readFile(report), "nowindow other-in");
}

TEST_F(WindowsPaths, IdleLimitEndsAQuietRunAndTheExitCodeIsKeptWhole) {
    // This child prints two lines, leaves a grandchild holding the pipe and then sleeps for a
    // minute: alive but silent, well past the limit of one second.
    base::Command quiet{"tw_winchild", {"tree", "wait"}, {}, {}, {}};
    quiet.killOnClose = false;
    base::RunOptions limit;
    limit.silenceLimit = 1s;
    const auto stopped = base::run(base::Context::background(), quiet, limit);
    EXPECT_TRUE(stopped.error.is(base::ErrSilent)) << stopped.error.message();
    // rfind with position 0 tests for a prefix. The text after it holds the grandchild's process
    // id, which differs from run to run.
    EXPECT_EQ(stopped.output.rfind("begonnen\n", 0), 0u) << stopped.output;

    const auto ended = base::run(base::Context::background(),
                                 {"tw_winchild", {"talk", "-1978335189"}, {}, {}, {}});
    // As an unsigned 32-bit number, -1978335189 is 4294967296 - 1978335189 = 2316632107, or
    // 0x8A15002B. Cut to its lowest byte it would be just 0x2B.
    EXPECT_EQ(ended.exitStatus, 0x8A15002B);
}

TEST_F(WindowsPaths, SearchPathFollowsTheRegistryAndReachesChildren) {
    // machine: a\  user: %TW_BASE%\b\ (expanded)  own: b\ again and the test's folders.
    const std::wstring root = dir.path().wstring();
    // tool.cmd is in both folders, so the path found tells which folder comes first; usertool.cmd
    // is only in b.
    dir.touch(L"a\\tool.cmd", "@echo a\r\n");
    dir.touch(L"b\\tool.cmd", "@echo b\r\n");
    dir.touch(L"b\\usertool.cmd", "@echo user\r\n");
    // Must be set before the refresh below, which expands the user's entry with it.
    wintest::ScopedEnv baseVar(L"TW_BASE", root);
    wintest::ScopedEnv own(L"PATH",
                           root + L"\\b;" + wintest::ownFolder() + L";" + wintest::systemFolder());
    ASSERT_EQ(base::lookPath("tool"), wintest::utf8(root + L"\\b\\tool.cmd"));

    ScopedRegistryPath machine(HKEY_LOCAL_MACHINE, kMachineKey,
                               wintest::systemFolder() + L";" + root + L"\\a", REG_EXPAND_SZ);
    ScopedRegistryPath user(HKEY_CURRENT_USER, L"Environment", L"%TW_BASE%\\B\\", REG_EXPAND_SZ);
    // Merged in order: the system folder and a from the machine, then the user's B\, then from the
    // own PATH only the test's folder, because b and the system folder are already listed.
    base::refreshSearchPath();
    EXPECT_EQ(base::lookPath("tool"), wintest::utf8(root + L"\\a\\tool.cmd"));
    EXPECT_EQ(base::lookPath("usertool"), wintest::utf8(root + L"\\B\\usertool.cmd"));
    // The user's entry and the program's own "b" are one entry.
    EXPECT_EQ(base::searchPath(), wintest::utf8(wintest::systemFolder() + L";" + root + L"\\a;" +
                                                root + L"\\B\\;" + wintest::ownFolder()));

    // Children get it as PATH; the program's own environment stays as it was.
    const auto r =
        base::run(base::Context::background(), {"tw_winchild", {"env", "PATH"}, {}, {}, {}});
    ASSERT_FALSE(r.error) << r.error.message();
    // The child prints one line for each matching variable, so the whole line is searched for, not
    // just the value.
    EXPECT_NE(r.output.find("entry PATH=" + base::searchPath() + "\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(_wgetenv(L"PATH"),
              root + L"\\b;" + wintest::ownFolder() + L";" + wintest::systemFolder());
}

TEST(SearchPathMerge, MachineThenUserThenTheRestOfTheOwnPath) {
    EXPECT_EQ(base::mergeSearchPath(L"C:\\W;C:\\Git\\cmd", L";c:\\git\\CMD\\;C:\\U\\npm;",
                                    L"C:\\U\\npm\\;C:\\Alt;C:\\W"),
              L"C:\\W;C:\\Git\\cmd;C:\\U\\npm;C:\\Alt");
}

TEST(ConsoleText, InvalidUtf8IsReadInTheOemCodePage) {
    // Valid UTF-8 comes back unchanged. The literal is split before the "e" because a hex escape
    // takes every hex digit that follows, and "e" is one.
    EXPECT_EQ(base::consoleTextAsUtf8("Gr\xC3\xBC\xC3\x9F"
                                      "e"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    // "Grüße" as cmd writes it in code page 437 or 850.
    EXPECT_EQ(base::consoleTextAsUtf8("Gr\x81\xE1"
                                      "e"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
}

TEST_F(WindowsPaths, CmdOutputWithUmlautsArrivesAsUtf8) {
    // The script holds the umlauts as single OEM bytes, and echo passes them on. 0x81 cannot start
    // a UTF-8 character, so the output is not valid UTF-8 and has to be converted.
    const fs::path script = dir.touch(L"umlaut.cmd",
                                      "@echo Gr\x81\xE1"
                                      "e\r\n");
    const auto r =
        base::run(base::Context::background(), {wintest::utf8(script.wstring()), {}, {}, {}, {}});
    ASSERT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.output,
              "Gr\xC3\xBC\xC3\x9F"
              "e\r\n");
}

// A fake winget: German text with progress frames from a file, then the exit code asked for;
// a winget that does not know --disable-interactivity when TW_WINGET_OLD is set.
class FakeWinget : public WindowsPaths {
  protected:
    void SetUp() override {
        // The call is logged first and appended, so a refused call leaves its line too.
        // %ARGS:disable-interactivity=% is the arguments with that text removed; it differs from
        // %ARGS% only if the option was passed, and then the old winget exits with -1978335230
        // (0x8A150002) before printing the file.
        dir.touch(L"bin\\winget.cmd",
                  "@echo off\r\n"
                  "echo %*>>\"%TW_WINGET_LOG%\"\r\n"
                  "set \"ARGS=%*\"\r\n"
                  "if defined TW_WINGET_OLD if not \"%ARGS:disable-interactivity=%\"==\"%ARGS%\" "
                  "(echo Unbekanntes Argument & exit /b -1978335230)\r\n"
                  "type \"%TW_WINGET_OUT%\"\r\n"
                  "exit /b %TW_WINGET_EXIT%\r\n");
        const std::string bar = "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x92\xE2\x96\x92";
        // A lone "\r" goes back to the start of the line, so each frame overwrites the one before
        // it. The spinner shares its line with text that must survive, while the progress bar has
        // a line to itself that must vanish.
        dir.touch(L"out.txt",
                  "\r   - \r   \\ \r   | \rGefunden Git [Git.Git] Version 2.45\r\n"
                  "Herunterladen von https://example.invalid/git.exe\r\n"
                  "\r  " +
                      bar + "  1.00 MB / 60.0 MB\r  " + bar + bar +
                      "  60.0 MB / 60.0 MB\r\n"
                      "Installationspaket wird gestartet \xE2\x80\xA6\r\n");
    }
    // Built after the base class's own PATH setting and undone before it. It leaves out the test's
    // folder and puts bin first, so "winget" finds the script.
    wintest::ScopedEnv searchPath{L"PATH",
                                  dir.path().wstring() + L"\\bin;" + wintest::systemFolder()};
    wintest::ScopedEnv out{L"TW_WINGET_OUT", (dir.path() / L"out.txt").wstring()};
    wintest::ScopedEnv log{L"TW_WINGET_LOG", (dir.path() / L"args.txt").wstring()};
};

TEST_F(FakeWinget, ExitCodesBecomeOutcomesWithTheCleanedOutput) {
    using installer::Outcome;
    // The codes are text because they reach the script through an environment variable. They are
    // negative because codes from 0x80000000 up are read as signed 32-bit numbers.
    const struct {
        const wchar_t* exit;
        Outcome outcome;
    } cases[] = {
        {L"0", Outcome::Installed},
        {L"-1978335189", Outcome::AlreadyInstalled},  // 0x8A15002B
        {L"-1978335135", Outcome::AlreadyInstalled},  // 0x8A150061
        {L"-1978334963", Outcome::AlreadyInstalled},  // 0x8A15010D
        {L"-1978334967", Outcome::RestartRequired},   // 0x8A150109
        {L"-1978334964", Outcome::Cancelled},         // 0x8A15010C
        {L"-1978334974", Outcome::Busy},              // 0x8A150102
        {L"-1978334975", Outcome::InUse},             // 0x8A150101
        {L"-1978334973", Outcome::InUse},             // 0x8A150103
        {L"1", Outcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wintest::utf8(c.exit));
        wintest::ScopedEnv exit(L"TW_WINGET_EXIT", c.exit);
        const auto result = installer::Install(base::Context::background(), "Git");
        EXPECT_EQ(result.outcome, c.outcome);
        // The same text is expected for every code, failures included: line ends become "\n", the
        // last one is dropped, and the progress frames are gone.
        EXPECT_EQ(result.output,
                  "Gefunden Git [Git.Git] Version 2.45\n"
                  "Herunterladen von https://example.invalid/git.exe\n"
                  "Installationspaket wird gestartet \xE2\x80\xA6");
    }
}

TEST_F(FakeWinget, OldWingetIsAskedAgainWithoutDisableInteractivity) {
    // Only the second call gets as far as this exit code; the first is refused earlier in the
    // script.
    wintest::ScopedEnv exit(L"TW_WINGET_EXIT", L"0");
    wintest::ScopedEnv old(L"TW_WINGET_OLD", L"1");
    const auto result = installer::Install(base::Context::background(), "npm");
    EXPECT_EQ(result.outcome, installer::Outcome::Installed);
    // Comparing the whole log also shows that there were exactly two calls, the one with the
    // option first.
    EXPECT_EQ(readFile(dir.path() / L"args.txt"),
              "install --id OpenJS.NodeJS -e --source winget --accept-package-agreements "
              "--accept-source-agreements --disable-interactivity\r\n"
              "install --id OpenJS.NodeJS -e --source winget --accept-package-agreements "
              "--accept-source-agreements\r\n");
}

// A cloned project may hold a codex.cmd and a node.cmd; the terminal runs the installed codex,
// whose npm shim calls a bare "node". Windows' cmd then skips the project's node.cmd because of
// NoDefaultCurrentDirectoryInExePath; Wine's cmd does not know that variable, so here the test
// checks that the installed codex runs with it set.
TEST_F(WindowsPaths, TerminalRunsTheInstalledToolNotTheProjectsOwn) {
    const fs::path marks = dir.path() / L"marks";
    // Created beforehand because cmd's ">" makes a file but not its folder.
    fs::create_directories(marks);
    const std::string m = wintest::utf8(marks.wstring());
    // The folder name has a space and an "&", which cmd takes as the end of a command unless it is
    // quoted. "@exit" closes the terminal's cmd afterwards.
    dir.touch(L"Projekt & Co\\codex.cmd", "@echo x>\"" + m + "\\project-codex\"\r\n@exit\r\n");
    // The brackets keep the line from being empty when the variable is unset; a bare echo would
    // print its on/off state instead.
    dir.touch(L"npm\\codex.cmd", "@echo [%NoDefaultCurrentDirectoryInExePath%]>\"" + m +
                                     "\\installed-codex\"\r\n@exit\r\n");
    wintest::ScopedEnv own(L"PATH", dir.path().wstring() + L"\\npm;" + wintest::systemFolder());

    const std::string project = wintest::utf8((dir.path() / L"Projekt & Co").wstring());
    ASSERT_FALSE(launcher::OpenTerminal(project, "codex", "cmd"));
    // The terminal runs on its own, so this wait has to come before the check for the project's
    // mark; checked earlier, that file could be absent simply because nothing had run yet.
    ASSERT_TRUE(waitForFile(marks / L"installed-codex"));
    EXPECT_EQ(readFile(marks / L"installed-codex"), "[1]\r\n");
    EXPECT_FALSE(fs::exists(marks / L"project-codex"));
}

}  // namespace
