// Running git: its environment, the step it serves, how its end is read into a typed error.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <optional>

#include "base/fspath.h"
#include "base/process.h"
#include "base/trim.h"
#include "gitclone/internal.h"
#include "gitclone/refs.h"

namespace gitclone {

const base::Error ErrGitNotInstalled = base::Error::make("git is not installed");

namespace {

std::atomic<long long> silenceLimitMs{
    std::chrono::duration_cast<std::chrono::milliseconds>(kTransferSilenceLimit).count()};

// Variables that would point git at another repository, index or object store, or slip in
// configuration: inherited values must not redirect the project's git.
const std::vector<std::string> kScrubbed = {
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG_PARAMETERS",
    "GIT_NAMESPACE",
};

const char* stepName(Step s) {
    switch (s) {
        case Step::Clone:
            return "clone";
        case Step::CleanRemote:
            return "clean remote";
        case Step::Fetch:
            return "fetch";
        case Step::Merge:
            return "merge";
        case Step::Push:
            return "push";
        case Step::Status:
            return "status";
        case Step::Conflicts:
            return "conflicts";
        case Step::Add:
            return "add";
        case Step::Commit:
            return "commit";
        case Step::Identity:
            return "identity";
        case Step::Abort:
            return "abort";
        case Step::Checkout:
            return "checkout";
        case Step::Reset:
            return "reset";
    }
    return "?";
}

const char* failureName(Failure f) {
    switch (f) {
        case Failure::NotInstalled:
            return "git not installed";
        case Failure::InvalidURL:
            return "invalid URL";
        case Failure::TargetExists:
            return "target exists";
        case Failure::NotTopLevel:
            return "not the top of its own working copy";
        case Failure::DubiousOwnership:
            return "dubious ownership";
        case Failure::Canceled:
            return "canceled";
        case Failure::Deadline:
            return "deadline exceeded";
        case Failure::Stalled:
            return "stalled";
        case Failure::GitFailed:
            return "git failed";
    }
    return "?";
}

// The folder whose parent stops git's search for a repository.
std::filesystem::path workingCopy(const std::string& dir) {
    auto p = base::fsPath(dir).lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    return p;
}

std::string utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// "fatal: detected dubious ownership …" names the setting to change in every language git
// speaks, so the setting's name is what is matched.
bool dubiousOwnership(const std::string& err) {
    return err.find("safe.directory") != std::string::npos ||
           err.find("dubious ownership") != std::string::npos;
}

}  // namespace

void setTransferSilenceLimit(std::chrono::milliseconds limit) {
    silenceLimitMs = limit.count();
}

base::Error gitError(Step step, Failure failure, std::string detail, base::Error cause,
                     URLProblem problem, Diagnosis diagnosis) {
    std::string message = std::string(stepName(step)) + ": " + failureName(failure);
    if (diagnosis.trouble != Trouble::None) {
        message += std::string(" (") + troubleName(diagnosis.trouble) + ")";
    }
    if (!detail.empty()) message += ": " + detail;
    return base::Error::withPayload(
        std::move(message),
        GitError{step, failure, std::move(detail), problem, std::move(diagnosis)},
        std::move(cause));
}

bool Available() {
    return base::lookPath("git").has_value();
}

bool writesRepository(const std::vector<std::string>& args) {
    // The subcommand follows the global options ("-c name=value" takes two arguments).
    size_t i = 0;
    while (i < args.size() && args[i].starts_with("-")) i += args[i] == "-c" ? 2 : 1;
    if (i >= args.size()) return true;
    static const std::vector<std::string> kReading = {
        "status",    "rev-parse", "ls-files", "rev-list",   "symbolic-ref", "var",
        "ls-remote", "show",      "cat-file", "merge-file", "diff",         "log"};
    const std::string& command = args[i];
    if (command == "config") {
        // --get, --get-all, --get-regexp only read.
        return std::none_of(args.begin(), args.end(),
                            [](const std::string& a) { return a.starts_with("--get"); });
    }
    // merge-file writes into its first file unless told to print (-p).
    if (command == "merge-file") return std::find(args.begin(), args.end(), "-p") == args.end();
    return std::find(kReading.begin(), kReading.end(), command) == kReading.end();
}

base::Result<GitOutput> runGit(const base::Context& ctx, const GitRun& call) {
    base::Command cmd{"git", {}, call.dir, call.env, std::nullopt, kScrubbed};
    const bool writes = call.transfer || writesRepository(call.args);
#ifdef _WIN32
    // Projects with deep folders exceed MAX_PATH; git for Windows handles that when told to.
    cmd.args = {"-c", "core.longpaths=true"};
#endif
    if (call.transfer) {
        const auto network = networkArgs(ctx, call.step, call.dir);
        cmd.args.insert(cmd.args.end(), network.begin(), network.end());
    }
    cmd.args.insert(cmd.args.end(), call.args.begin(), call.args.end());
    if (!call.dir.empty()) {
        // git stays inside the project: it never takes the root folder or anything above it
        // for the repository.
        cmd.env.emplace_back("GIT_CEILING_DIRECTORIES", utf8(workingCopy(call.dir).parent_path()));
    }
    // Last, so it wins over an inherited value: git must never wait for a password on a console.
    cmd.env.emplace_back("GIT_TERMINAL_PROMPT", "0");
    // A query neither waits for nor leaves behind index.lock (git would refresh the index).
    if (!writes) cmd.env.emplace_back("GIT_OPTIONAL_LOCKS", "0");
    // A run that writes goes on when the app ends (Windows ends a job's processes with it).
    cmd.killOnClose = !writes;

    base::RunOptions options;
    options.keptStandardOutput = call.keptOutput;
    base::Context bounded = base::Context::background();
    if (call.transfer) {
        bounded = base::Context::withTimeout(
            ctx, std::chrono::duration_cast<std::chrono::seconds>(kTransferLimit));
    } else if (writes) {
        if (base::Error e = ctx.err()) {
            return gitError(call.step,
                            e.is(base::ErrCanceled) ? Failure::Canceled : Failure::Deadline, {}, e);
        }
        // Only a deadline ends it, never the caller's cancel.
        std::optional<base::Context::Clock::time_point> deadline;
        if (!call.untilSilent) deadline = base::Context::Clock::now() + kStepLimit;
        if (auto own = ctx.deadline(); own && (!deadline || *own < *deadline)) deadline = *own;
        if (deadline) bounded = base::Context::withDeadline(base::Context::background(), *deadline);
    } else {
        bounded = base::Context::withTimeout(ctx, kStepLimit);
    }
    if (writes) options.gracefulEnd = kGracefulEnd;
    const auto started = std::filesystem::file_time_type::clock::now();
    std::optional<ProgressReader> reader;
    if (call.transfer || call.untilSilent) {
        options.silenceLimit = std::chrono::milliseconds(silenceLimitMs.load());
        if (call.progress) {
            reader.emplace(call.progress);
            options.onStandardError = [&reader](std::string_view chunk) { reader->feed(chunk); };
        }
    }
    base::RunOutput out = base::run(bounded, cmd, options);
    if (writes && !call.dir.empty() && !out.exitStatus && out.error &&
        (base::isContextEnd(out.error) || out.error.is(base::ErrSilent))) {
        removeLocksOf(call.dir, cmd.args, started);
    }
    if (!out.error) return GitOutput{std::move(out.standardOutput), std::move(out.standardError)};
    if (call.exitStatusIsAnswer && out.exitStatus && *out.exitStatus > 0 && *out.exitStatus < 128) {
        return GitOutput{std::move(out.standardOutput), std::move(out.standardError)};
    }
    if (call.exitOneIsNo && out.exitStatus == 1) {
        return GitOutput{std::move(out.standardOutput), std::move(out.standardError), true};
    }

    if (out.error.is(base::ErrCanceled)) {
        return gitError(call.step, Failure::Canceled, {}, out.error);
    }
    if (out.error.is(base::ErrDeadlineExceeded)) {
        return gitError(call.step, Failure::Deadline, {}, out.error);
    }
    if (out.error.is(base::ErrSilent)) {
        return gitError(call.step, Failure::Stalled, {}, out.error);
    }
    if (out.error.as<base::ProgramNotFound>()) {
        return gitError(call.step, Failure::NotInstalled, {}, ErrGitNotInstalled);
    }
    // git's words are the message; how it ended (status, kill) is not part of it. A merge
    // conflict is told on standard output only.
    std::string detail = base::trimSpace(withoutProgress(out.standardError));
    if (detail.empty()) detail = base::trimSpace(out.standardOutput);
    detail = stripUserInfo(detail);
    if (dubiousOwnership(out.standardError)) {
        return gitError(call.step, Failure::DubiousOwnership, std::move(detail), out.error);
    }
    return gitError(
        call.step, Failure::GitFailed, std::move(detail), out.error, URLProblem::None,
        Diagnose(call.step, out.standardError + "\n" + out.standardOutput, out.exitStatus));
}

base::Error runStep(const base::Context& ctx, Step step, const std::string& dir,
                    std::vector<std::string> args) {
    return runGit(ctx, {step, dir, std::move(args)}).error();
}

// Pathspecs are taken as they are: a file named "*.txt" means that one file.
std::vector<std::string> literal(std::vector<std::string> args) {
    args.insert(args.begin(), "--literal-pathspecs");
    return args;
}

base::Result<std::optional<std::string>> askGit(const base::Context& ctx, GitRun call) {
    call.exitOneIsNo = true;
    auto answer = runGit(ctx, call);
    if (!answer.ok()) return answer.error();
    if (answer->no) return std::optional<std::string>();
    return std::optional<std::string>(answer->out.substr(0, answer->out.find('\n')));
}

base::Error notInstalled(Step step) {
    return gitError(step, Failure::NotInstalled, {}, ErrGitNotInstalled);
}

base::Error requireTopLevel(const base::Context& ctx, Step step, const std::string& dir) {
    (void)ctx;
    std::error_code ec;
    const auto wc = workingCopy(dir);
    // With its own .git and the search stopped above it, git takes dir for the top of its working
    // copy, unless the config moves the working tree elsewhere. Read from the files: no git run.
    if (!std::filesystem::exists(wc / ".git", ec) || MovesWorkTree(utf8(wc))) {
        return gitError(step, Failure::NotTopLevel, utf8(wc));
    }
    return {};
}

}  // namespace gitclone
