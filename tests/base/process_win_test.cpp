/*
 * Runs base::run and base::startDetached against a real child program, tw_winchild, and against
 * cmd. The child's first argument picks what it does, such as reporting its arguments, writing to
 * both streams or starting a process of its own, and the tests read its report from the captured
 * output. Arguments come back as hex, which unhex and parseArgs turn into lists again. The process
 * tree tests take the grandchild's id from the output and poll until that process has ended.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/process.h"
#include "ui/errortext.h"
#include "win/wintestsupport.h"

using namespace std::chrono_literals;
using base::Command;
using base::Context;

namespace {

namespace fs = std::filesystem;

// The test child program (tests/win) lies next to this program: its folder goes first on PATH,
// then the system folder for cmd.
class ProcessWin : public ::testing::Test {
  protected:
    wintest::ScopedEnv path{L"PATH", wintest::ownFolder() + L";" + wintest::systemFolder()};

    static Command child(std::vector<std::string> args) {
        return Command{"tw_winchild", std::move(args), {}, {}, {}};
    }
};

// Two digits make one byte: "6162" gives "ab", and an empty string stays empty. Hex keeps blanks
// and line breaks in an argument from breaking up the report's lines.
std::string unhex(const std::string& h) {
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

// The child's report of its arguments: the C runtime's reading and CommandLineToArgvW's.
struct ArgReport {
    std::vector<std::string> crt, w32;
};
ArgReport parseArgs(const std::string& output) {
    ArgReport r;
    std::istringstream in(output);
    std::string kind, value;
    // A line is a kind, a blank and the hex, such as "crt 6162". The >> skips the line break
    // before the kind, and whatever is not crt counts as w32.
    while (in >> kind) {
        // An empty argument leaves nothing after the kind on its line.
        std::getline(in, value);
        if (!value.empty() && value.front() == ' ') value.erase(0, 1);
        (kind == "crt" ? r.crt : r.w32).push_back(unhex(value));
    }
    return r;
}

struct ArgCase {
    const char* label;
    std::vector<std::string> args;
};
void PrintTo(const ArgCase& c, std::ostream* os) {
    *os << c.label;
}

// WithParamInterface rather than TestWithParam, because ProcessWin already derives from
// testing::Test and a second base of that type would be ambiguous.
class ArgumentRoundTrip : public ProcessWin, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentRoundTrip, BothParsingsGiveBackTheList) {
    // The leading word is the child's mode and is itself an argument, so it is expected back in
    // second place.
    std::vector<std::string> args{"args"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const auto r = base::run(Context::background(), child(args));
    ASSERT_FALSE(r.error) << r.error.message() << r.output;
    // The first word is the bare name the caller gave, not the full path.
    std::vector<std::string> expected{"tw_winchild"};
    expected.insert(expected.end(), args.begin(), args.end());
    const ArgReport report = parseArgs(r.output);
    EXPECT_EQ(report.crt, expected);
    EXPECT_EQ(report.w32, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentRoundTrip,
    ::testing::Values(ArgCase{"Empty", {""}}, ArgCase{"EmptiesBetween", {"", "", "mitte", ""}},
                      ArgCase{"BlanksAndTabs", {"a b", "\t", "x\ty", " vorn", "hinten "}},
                      ArgCase{"Quotes", {"say \"hi\"", "\"", "\"\"", "a\\\"b", "\"a b\""}},
                      ArgCase{"Backslashes",
                              {"C:\\dir\\", "C:\\Program Files\\x\\", "x\\\\",
                               "\\\\server\\share\\", "a b\\\\"}},
                      ArgCase{"NonAscii", {"Grüße", "Ärger über Öl", "🙂", "日本語 テキスト"}},
                      ArgCase{"ShellCharacters", {"a&b^c%PATH%", "<>|", "*?", "!x!"}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(ProcessWin, WindowsCommandLineIsHandedOverVerbatim) {
    Command cmd = child({});
    // The argument list is empty; this line is all the child gets. "x y"z is one argument, the
    // double blank adds none, "" is an empty one, and two backslashes before a quote leave one
    // backslash and open a quoted part that runs to the end: a\b.
    cmd.windowsCommandLine = R"(tw_winchild args "x y"z  "" a\\"b)";
    const auto r = base::run(Context::background(), cmd);
    ASSERT_FALSE(r.error) << r.error.message();
    const std::vector<std::string> expected{"tw_winchild", "args", "x yz", "", "a\\b"};
    EXPECT_EQ(parseArgs(r.output).w32, expected);
}

TEST_F(ProcessWin, KeepsStreamsApartAndReportsTheExitStatus) {
    std::string seen;
    base::RunOptions options;
    options.onStandardError = [&seen](std::string_view chunk) { seen += chunk; };
    auto ok = base::run(Context::background(), child({"talk"}), options);
    EXPECT_FALSE(ok.error) << ok.error.message();
    EXPECT_EQ(ok.standardOutput, "out1\nout2\n");
    EXPECT_EQ(ok.standardError, "err1\n");
    EXPECT_EQ(seen, "err1\n");
    EXPECT_EQ(ok.output.size(), 15u);

    auto failed = base::run(Context::background(), child({"talk", "3"}));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(ui::errorText(failed.error), "Programm endete mit Status 3");
    EXPECT_EQ(failed.standardOutput, "out1\nout2\n");
}

TEST_F(ProcessWin, StandardInputIsTheNullDevice) {
    const auto r = base::run(Context::background(), child({"stdio"}));
    ASSERT_FALSE(r.error) << r.error.message();
    // The child names the kind of its input, output and error handles in turn, then what reading
    // its input gave. NUL is a character device that ends at once.
    EXPECT_EQ(r.output, "char pipe pipe eof\n");
}

bool processGone(DWORD pid) {
    // A failed open counts as gone. An ended process can still be opened while some handle to it
    // is left, so its state is asked too: the object is signalled once the process has ended, and
    // a wait of 0 does not block.
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return true;
    const bool gone = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return gone;
}

DWORD grandchildPid(const std::string& output) {
    const auto at = output.find("enkel ");
    // 0 means no report, as no child can have that id. stoul stops at the line break, so "enkel
    // 1234\n" gives 1234.
    return at == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(output.substr(at + 6)));
}

TEST_F(ProcessWin, DeadlineKillsTheWholeTreeAndKeepsPartialOutput) {
    const auto start = std::chrono::steady_clock::now();
    // The deadline must leave the child time to start its own child and print the id, or the
    // checks below have nothing to go on.
    const auto r =
        base::run(Context::withTimeout(Context::background(), 1500ms), child({"tree", "wait"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_TRUE(r.error.is(base::ErrDeadlineExceeded)) << r.error.message();
    EXPECT_EQ(r.output.rfind("begonnen\nenkel ", 0), 0u) << r.output;
    const DWORD pid = grandchildPid(r.output);
    ASSERT_NE(pid, 0u);
    // Polled, since Windows may still be taking the process down when the run returns.
    EXPECT_TRUE(wintest::waitUntil([&] { return processGone(pid); }));
}

TEST_F(ProcessWin, CancelEndsTheRunWithTheContextsError) {
    Context ctx = Context::withCancel(Context::background());
    ctx.cancel();
    EXPECT_TRUE(base::run(ctx, child({"talk"})).error.is(base::ErrCanceled));

    Context later = Context::withCancel(Context::background());
    // Captured by value: cancelling this copy must reach the context that run watches, so copies
    // have to share one state.
    std::thread canceller([later] {
        std::this_thread::sleep_for(300ms);
        later.cancel();
    });
    const auto r = base::run(later, child({"tree", "wait"}));
    // Joined before leaving the test, as destroying a thread that is still joinable ends the
    // program.
    canceller.join();
    EXPECT_TRUE(r.error.is(base::ErrCanceled)) << r.error.message();
}

TEST_F(ProcessWin, HelperLeftRunningDoesNotHoldTheRun) {
    // The child exits at once; its own child would keep the pipe open for a minute.
    const auto start = std::chrono::steady_clock::now();
    // The time check lies below the 30 s deadline, so a run held up by the open pipe fails. The
    // grandchild must be gone as well, though no limit was hit.
    const auto r =
        base::run(Context::withTimeout(Context::background(), 30s), child({"tree", "exit"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.output.rfind("begonnen\nenkel ", 0), 0u) << r.output;
    const DWORD pid = grandchildPid(r.output);
    ASSERT_NE(pid, 0u);
    EXPECT_TRUE(wintest::waitUntil([&] { return processGone(pid); }));
}

TEST_F(ProcessWin, EnvironmentEntriesOverrideIgnoringCaseAndWorkDirApplies) {
    wintest::ScopedEnv inherited(L"TW_PROBE", L"alt");
    wintest::TempDir work;
    Command cmd = child({"env", "TW_PROBE"});
    cmd.workDir = wintest::utf8(work.path().wstring());
    // Three entries name two variables, as Windows ignores case in names: the last one wins with
    // its own spelling, and the exact comparison below leaves no room for a second entry line.
    cmd.env = {{"TW_PROBE", "eins"}, {"Tw_Other", "x"}, {"tw_probe", "neu ü"}};
    const auto r = base::run(Context::background(), cmd);
    ASSERT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.output, "entry tw_probe=neu ü\ncwd " + wintest::utf8(work.path().wstring()) + "\n");

    // Without entries of its own the child sees the inherited value.
    const auto plain = base::run(Context::background(), child({"env", "TW_PROBE"}));
    // Only the start is compared: the cwd line after it depends on where the tests run.
    EXPECT_EQ(plain.output.rfind("entry TW_PROBE=alt\n", 0), 0u) << plain.output;

    // A removed name is gone whatever its case; other inherited entries stay.
    Command without = child({"env", "TW_PROBE"});
    without.unsetEnv = {"tw_probe"};
    const auto removed = base::run(Context::background(), without);
    EXPECT_EQ(removed.output.rfind("cwd ", 0), 0u) << removed.output;
    without.args = {"env", "PATH"};
    EXPECT_EQ(base::run(Context::background(), without).output.rfind("entry ", 0), 0u);
}

TEST_F(ProcessWin, UnknownProgramOrFolderIsAnError) {
    const auto missing = base::run(Context::background(), Command{"gibt-es-nicht", {}, {}, {}, {}});
    EXPECT_EQ(missing.error.message(), base::notFoundError("gibt-es-nicht").message());
    // Both ways to start a program report a missing one with the same text.
    EXPECT_EQ(base::startDetached(Command{"gibt-es-nicht", {}, {}, {}, {}}).message(),
              base::notFoundError("gibt-es-nicht").message());

    Command badDir = child({"talk"});
    badDir.workDir = "C:\\gibt\\es\\nicht";
    const auto r = base::run(Context::background(), badDir);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(ui::errorText(r.error).rfind("Programm konnte nicht gestartet werden: ", 0), 0u)
        << r.error.message();
}

TEST_F(ProcessWin, CmdChildOutputAndStatus) {
    const auto echo =
        base::run(Context::background(), Command{"cmd", {"/c", "echo", "hallo"}, {}, {}, {}});
    EXPECT_FALSE(echo.error) << echo.error.message();
    // The line ending that cmd writes arrives unconverted.
    EXPECT_EQ(echo.output, "hallo\r\n");

    const auto exit =
        base::run(Context::background(), Command{"cmd", {"/c", "exit 7"}, {}, {}, {}});
    EXPECT_EQ(ui::errorText(exit.error), "Programm endete mit Status 7");
}

TEST_F(ProcessWin, CmdScriptFoundByBareName) {
    // "npm" is a .cmd script beside an extension-less file of the same name.
    wintest::TempDir bin;
    bin.touch(L"npm", "kein Programm");
    bin.touch(L"npm.cmd", "@echo npm %1\r\n");
    // Takes the place of the fixture's PATH; the system folder stays in because a .cmd script
    // needs cmd to run.
    wintest::ScopedEnv withBin(L"PATH", bin.path().wstring() + L";" + wintest::systemFolder());
    const auto r = base::run(Context::background(), Command{"npm", {"--version"}, {}, {}, {}});
    EXPECT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.output, "npm --version\r\n");
}

TEST_F(ProcessWin, DetachedChildRunsWithNullStreams) {
    wintest::TempDir work;
    const fs::path report = work.path() / L"bericht.txt";
    ASSERT_FALSE(base::startDetached(child({"stdio", wintest::utf8(report.wstring())})));
    std::string text;
    // The file may be missing or empty at first; text then stays empty and the next round tries
    // again.
    EXPECT_TRUE(wintest::waitUntil([&] {
        std::ifstream in(report, std::ios::binary);
        std::getline(in, text);
        return !text.empty();
    }));
    // Unlike under run, output and error are character devices here too, not pipes back to the
    // parent.
    EXPECT_EQ(text, "char char char eof");
}

}  // namespace
