#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "base/context.h"
#include "base/process.h"
#include "winapp/winapptest.h"

// cmd.exe children of the process runner, as the app starts its tools: the output is captured,
// the exit status arrives, and at the deadline the whole tree ends.
namespace {

base::Command cmd(const std::string& script) {
    base::Command c;
    c.program = "cmd";
    // cmd reads its command line by rules of its own: hand over exactly what it should read.
    c.windowsCommandLine = "cmd /d /c " + script;
    return c;
}

TEST(CmdChildTest, OutputAndExitStatusArrive) {
    const base::RunOutput ok = base::run(base::Context::background(), cmd("echo eins& echo zwei"));
    EXPECT_FALSE(ok.error) << ok.error.message();
    EXPECT_EQ(ok.output, "eins\r\nzwei\r\n");

    const base::RunOutput failed =
        base::run(base::Context::background(), cmd("echo kaputt& exit /b 3"));
    ASSERT_TRUE(failed.error);
    EXPECT_NE(failed.error.message().find('3'), std::string::npos) << failed.error.message();
    EXPECT_EQ(failed.output, "kaputt\r\n");
}

TEST(CmdChildTest, DeadlineEndsCmdAndWhatItStarted) {
    // cmd starts a program that starts a grandchild holding the pipe; all of them wait a minute.
    const std::string child = winapptest::childProgram().toStdString();
    const auto ctx =
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(2));
    const auto started = std::chrono::steady_clock::now();
    const base::RunOutput out = base::run(ctx, cmd("echo vorher& \"" + child + "\" tree wait"));
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_TRUE(out.error.is(base::ErrDeadlineExceeded)) << out.error.message();
    EXPECT_LT(took, std::chrono::seconds(30));  // not the minute the tree would wait
    EXPECT_NE(out.output.find("vorher"), std::string::npos) << out.output;
    const auto at = out.output.find("enkel ");
    ASSERT_NE(at, std::string::npos) << out.output;
    const DWORD grandchild = std::stoul(out.output.substr(at + 6));
    if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, grandchild)) {
        EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0) << "the grandchild still runs";
        CloseHandle(h);
    }
}

}  // namespace
