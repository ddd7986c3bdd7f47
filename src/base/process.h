#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace base {

// A program to run. Strings are UTF-8.
struct Command {
    // A bare name, looked up on PATH (never in the current folder), or an absolute path.
    std::string program;
    std::vector<std::string> args;
    // Empty: the child inherits the current folder.
    std::string workDir;
    // Set on top of the inherited environment; a later entry wins (names ignore case on Windows).
    std::vector<std::pair<std::string, std::string>> env;
    // Windows only: the complete command line, handed over as is instead of quoting program and
    // args (for programs such as cmd.exe that read their command line by rules of their own).
    std::optional<std::string> windowsCommandLine;
    // Inherited variables the child must not see (names ignore case on Windows). Entries of
    // `env` are set after these are removed.
    std::vector<std::string> unsetEnv = {};
    // Windows: a terminal the user asked for gets a console window of its own; every other
    // console child starts without one.
    bool ownConsole = false;
    // Windows: false lets the child outlive this program (an installation must not die with the
    // window). A run still kills it when its context ends.
    bool killOnClose = true;
};

// How much of each stream run() keeps: the first and the last this many bytes, with a marker
// line between them when something was left out. A chatty child cannot fill the memory.
inline constexpr std::size_t kKeptOutputBytes = 64 * 1024;

// The error of a run that was killed because it stayed silent for longer than its limit.
extern const Error ErrSilent;
// The error of a run whose program crashed (POSIX: ended by a signal).
extern const Error ErrCrashed;

struct RunOptions {
    // Receives standard error piece by piece as it arrives (not split at lines), on the thread
    // that called run(), before run() returns. May be empty.
    std::function<void(std::string_view)> onStandardError;
    // Kills the child (and its tree) with ErrSilent when neither of its output streams has
    // written anything for this long. None: no limit besides the context.
    std::optional<std::chrono::milliseconds> silenceLimit;
    // Both streams through one pipe, in the order written (for callers that show a tool's
    // output as it would appear on a console); standardError then stays empty.
    bool mergeStreams = false;
    // POSIX: when the run is ended, the child's group first gets SIGTERM and this long to clean
    // up (git removes its lock files) before it is killed. None: killed at once. Windows can
    // only end a run hard.
    std::optional<std::chrono::milliseconds> gracefulEnd;
    // How much of standard output is kept from each end. A caller that reads every line of it
    // (a status listing each changed path) raises it: a cut listing would parse as wrong paths.
    std::size_t keptStandardOutput = kKeptOutputBytes;
};

struct RunOutput {
    // Standard output and standard error together, in the order they were read. Between the two
    // streams this order is only as exact as the reading: a line written to one stream just
    // before a line on the other may come after it.
    std::string output;
    std::string standardOutput;
    std::string standardError;
    // No error when the program ran and exited with status 0; the context's error when it was
    // killed because the context ended; ErrSilent when it was killed for its silence.
    Error error;
    // The exit status when the program ran to its end (on Windows the whole 32-bit code).
    std::optional<long long> exitStatus;
};

// Runs the program to its end with the null device as standard input. When ctx ends, the child
// and everything it started are killed; the output gathered so far is returned.
RunOutput run(const Context& ctx, const Command& cmd, const RunOptions& options = {});

// Starts the program without waiting for it; its standard streams are the null device.
Error startDetached(const Command& cmd);

// The full path of the program `name` on PATH (Windows: PATH folders in order, each with the
// extensions of PATHEXT), or nothing. A name with a folder part is taken as a path and must be
// absolute. The current folder is never searched.
std::optional<std::string> lookPath(const std::string& name);

// The error run() and startDetached() return for a program that is not on PATH; it carries a
// ProgramNotFound, which callers test for instead of the words.
struct ProgramNotFound {
    std::string name;
};
Error notFoundError(const std::string& name);

// The payloads of a program that could not be started (the system's reason) and of one that
// ended with a status other than 0.
struct ProgramNotStarted {
    std::string reason;            // the system's words; empty when it has none
    unsigned long systemCode = 0;  // Windows: the error code (worded when reason is empty)
};
struct ProgramExited {
    long long status = 0;
};

}  // namespace base
