// Synchronising an unchanged working copy against a local bare repository: the calls the project
// row makes (conflicts?, changes?, pull, push) against the same git commands in a shell script.
// Both run in turn; the figure is the median of the pairwise ratios.
// Usage: bench-sync [--runs N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/process.h"
#include "gitclone/gitclone.h"
#include "measure.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kScript = R"(#!/bin/sh
# Synchronising an unchanged working copy with plain git: $1 the working copy, $2 the remote.
set -e
cd "$1"
export GIT_TERMINAL_PROMPT=0
git diff --name-only --diff-filter=U
git status --porcelain
git pull --no-rebase "$2"
git push "$2"
)";

base::Error git(const std::vector<std::string>& args, const std::string& dir = {}) {
    const auto ctx =
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(60));
    const base::RunOutput out = base::run(ctx, {"git", args, dir, {}, {}});
    if (out.error) return base::Error::make("git " + args.front() + ": " + out.output);
    return {};
}

// The row's path for a copy without changes, each step checked as the row checks it.
base::Error appSync(const std::string& work, const std::string& url) {
    const auto ctx =
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(120));
    auto conflicts = gitclone::HasConflicts(ctx, work);
    if (!conflicts.ok()) return conflicts.error();
    if (conflicts.value()) return base::Error::make("unexpected conflicts");
    auto changes = gitclone::HasChanges(ctx, work);
    if (!changes.ok()) return changes.error();
    if (changes.value()) return base::Error::make("unexpected changes");
    if (base::Error err = gitclone::Pull(ctx, work, url, {})) return err;
    return gitclone::Push(ctx, work, url, {});
}

bool shellSync(const std::string& script, const std::string& work, const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(work.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = bench::intOption(argc, argv, "--runs", 21);
    QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    const std::string home = dir.filePath(QStringLiteral("home")).toStdString();
    QDir().mkpath(QString::fromStdString(home));
    QFile gitconfig(QString::fromStdString(home + "/.gitconfig"));
    gitconfig.open(QIODevice::WriteOnly);
    gitconfig.write(
        "[user]\n\tname = Lena Demo\n\temail = lena@example.invalid\n"
        "[init]\n\tdefaultBranch = main\n");
    gitconfig.close();
    qputenv("HOME", QByteArray::fromStdString(home));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));
    qputenv("GIT_CONFIG_NOSYSTEM", "1");

    const std::string remote = dir.filePath(QStringLiteral("remote.git")).toStdString();
    const std::string work = dir.filePath(QStringLiteral("work")).toStdString();
    const std::string url = "file://" + remote;
    const std::string script = dir.filePath(QStringLiteral("sync.sh")).toStdString();
    QFile scriptFile(QString::fromStdString(script));
    scriptFile.open(QIODevice::WriteOnly);
    scriptFile.write(kScript);
    scriptFile.close();

    // A remote with a short history and an unchanged working copy of it.
    for (const base::Error& err : {
             git({"init", "--bare", remote}),
             git({"clone", url, work}),
         }) {
        if (err) return std::fprintf(stderr, "%s\n", err.message().c_str()), 1;
    }
    for (int i = 0; i < 5; ++i) {
        QFile f(QString::fromStdString(work + "/file" + std::to_string(i) + ".txt"));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("line\n").repeated(100 * (i + 1)));
        f.close();
        if (base::Error err = git({"add", "-A"}, work)) return 1;
        if (base::Error err = git({"commit", "-m", "Stand " + std::to_string(i)}, work)) return 1;
    }
    if (base::Error err = git({"push", "origin", "main"}, work)) {
        return std::fprintf(stderr, "%s\n", err.message().c_str()), 1;
    }

    // Not counted: both paths once, so the file cache is warm for each.
    if (base::Error err = appSync(work, url)) {
        return std::fprintf(stderr, "app: %s\n", err.message().c_str()), 1;
    }
    if (!shellSync(script, work, url)) return std::fprintf(stderr, "script failed\n"), 1;

    std::vector<double> appMs, shellMs, ratios;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        if (base::Error err = appSync(work, url)) {
            return std::fprintf(stderr, "app: %s\n", err.message().c_str()), 1;
        }
        const double a = msSince(start);
        start = Clock::now();
        if (!shellSync(script, work, url)) return std::fprintf(stderr, "script failed\n"), 1;
        const double s = msSince(start);
        appMs.push_back(a);
        shellMs.push_back(s);
        ratios.push_back(a / s);
        std::printf("run %d: app %.1f ms, script %.1f ms\n", i + 1, a, s);
    }
    const double ratio = bench::median(ratios);
    bench::printRow("Synchronise unchanged copy (local bare repository)",
                    bench::fixed(bench::median(appMs), 1) + " ms",
                    bench::fixed(bench::median(shellMs), 1) + " ms", bench::fixed(ratio, 2) + "×",
                    "≤ 1.2×", ratio <= 1.2);
    bench::printNote("synchronise: " + std::to_string(runs) +
                     " pairs in turn; yardstick: the same four git commands in a /bin/sh script");
    return 0;
}
