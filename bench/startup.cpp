// Start-up: the app against a bare window with the same tab titles. Both are started in turn,
// several times, with a PATH whose first folder holds seven slow fake tools (each answers
// "--version" after 1 s); each reports its first paint, the CPU time its UI thread had used by
// then and its resident memory 1 s later. Then, with accessibility switched on as a screen reader
// does (on the private session bus scripts/with-test-keyring makes, which starts its own
// accessibility bus), both are started in turn again and timed until the accessibility bus shows
// their window "tidewillow".
// The headline is the time until the accessibility bus shows the window: it counts the UI thread's
// work after the first frame too. Every figure is a ratio against the bare window in the same run
// (the median of the per-pair ratios); each pair's line carries the load average.
// Usage: bench-startup [--runs N] [--app PROGRAM]   (the programs are looked for beside this one;
// --app measures another build of the app, say the one before a change, against the same bare
// window)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "a11ywatch.h"
#include "measure.h"

extern char** environ;

namespace {

struct Sample {
    double paintMs;
    double cpuMs;
    double rssMiB;
    double a11yMs = 0;  // 0 unless asked for
};

const char* const kTools[] = {"git", "node", "npm", "php", "composer", "codex", "claude"};

void writeSlowTool(const QString& dir, const char* name) {
    QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QByteArray("#!/bin/sh\nsleep 1\necho \"") + name + " 1.0.0\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Starts program with env, reads its report line and waits for it to end. With `shown`, asks it
// every 2 ms until it answers true for the program's pid and notes when that was.
std::optional<Sample> runOnce(const std::string& program, const std::vector<std::string>& env,
                              const std::string& logPath,
                              const std::function<bool(pid_t)>& shown = {}) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return std::nullopt;
    }

    std::string text;
    pollfd pfd{out[0], POLLIN, 0};
    const auto deadline = started + std::chrono::seconds(60);
    std::optional<std::chrono::steady_clock::time_point> seen;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool watching = shown && !seen;
        if (watching && shown(pid)) seen = std::chrono::steady_clock::now();
        if (poll(&pfd, 1, watching ? 2 : 200) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);

    long long paintedNs = 0;
    long rssKB = 0;
    long long cpuNs = 0;
    if (std::sscanf(text.c_str(), "painted %lld rss %ld cpu %lld", &paintedNs, &rssKB, &cpuNs) !=
        3) {
        return std::nullopt;
    }
    if (shown && !seen) return std::nullopt;
    const auto startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    Sample sample{static_cast<double>(paintedNs - startNs) / 1e6, static_cast<double>(cpuNs) / 1e6,
                  static_cast<double>(rssKB) / 1024};
    if (seen) sample.a11yMs = std::chrono::duration<double, std::milli>(*seen - started).count();
    return sample;
}

std::string loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "?";
    return f.readLine().split(' ').mid(0, 3).join(' ').toStdString();
}

std::string platformName() {
    std::string name =
        qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default")).toStdString();
    if (name == "xcb" && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        name += " on X server " + qEnvironmentVariable("DISPLAY").toStdString();
    }
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);  // for the accessibility bus
    const int runs = bench::intOption(argc, argv, "--runs", 9);
    const QString here = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    std::string app = QString(here + "/bench-app-startup").toStdString();
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--app") app = argv[i + 1];
    }
    const std::string bare = QString(here + "/bench-bare-startup").toStdString();

    QTemporaryDir dir;
    const QString tools = dir.filePath(QStringLiteral("tools"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(tools);
    QDir().mkpath(home + "/.config");
    for (const char* name : kTools) writeSlowTool(tools, name);

    // The app writes its preferences and root folder under a home of its own.
    QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
    penv.insert(QStringLiteral("HOME"), home);
    penv.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
    penv.insert(QStringLiteral("PATH"), tools + ":" + penv.value(QStringLiteral("PATH")));
    std::vector<std::string> env;
    for (const QString& e : penv.toStringList()) env.push_back(e.toStdString());
    const std::string log = dir.filePath(QStringLiteral("stderr.log")).toStdString();

    // Not counted: fills the file cache for both.
    (void)runOnce(app, env, log);
    (void)runOnce(bare, env, log);

    std::vector<double> appPaint, barePaint, appCpu, bareCpu, appRss, bareRss;
    std::vector<double> paintRatio, cpuRatio, rssRatio;
    for (int i = 0; i < runs; ++i) {
        const auto a = runOnce(app, env, log);
        const auto b = runOnce(bare, env, log);
        if (!a || !b) {
            std::fprintf(stderr, "run %d: no report (stderr of the programs: %s)\n", i + 1,
                         log.c_str());
            dir.setAutoRemove(false);
            return 1;
        }
        std::printf(
            "run %d: app %.1f ms (CPU %.1f ms) %.1f MiB, bare %.1f ms (CPU %.1f ms) %.1f MiB; "
            "load %s\n",
            i + 1, a->paintMs, a->cpuMs, a->rssMiB, b->paintMs, b->cpuMs, b->rssMiB,
            loadAverage().c_str());
        appPaint.push_back(a->paintMs);
        barePaint.push_back(b->paintMs);
        appCpu.push_back(a->cpuMs);
        bareCpu.push_back(b->cpuMs);
        cpuRatio.push_back(a->cpuMs / b->cpuMs);
        appRss.push_back(a->rssMiB);
        bareRss.push_back(b->rssMiB);
        paintRatio.push_back(a->paintMs / b->paintMs);
        rssRatio.push_back(a->rssMiB / b->rssMiB);
    }

    // The fourth figure: until a screen reader can find the window.
    QString noBus;
    auto watch = bench::A11yWatch::start(&noBus);
    std::vector<double> appA11y, bareA11y, a11yRatio, appA11yRss, bareA11yRss, a11yRssRatio;
    if (watch) {
        const auto shown = [&watch](pid_t pid) {
            return watch->showsWindow(pid, QStringLiteral("tidewillow"));
        };
        (void)runOnce(app, env, log, shown);
        (void)runOnce(bare, env, log, shown);
        for (int i = 0; i < runs; ++i) {
            const auto a = runOnce(app, env, log, shown);
            const auto b = runOnce(bare, env, log, shown);
            if (!a || !b) {
                std::fprintf(stderr,
                             "accessibility run %d: window not seen (stderr of the programs: %s)\n",
                             i + 1, log.c_str());
                dir.setAutoRemove(false);
                return 1;
            }
            std::printf(
                "accessibility run %d: app %.1f ms %.1f MiB, bare %.1f ms %.1f MiB; load %s\n",
                i + 1, a->a11yMs, a->rssMiB, b->a11yMs, b->rssMiB, loadAverage().c_str());
            appA11yRss.push_back(a->rssMiB);
            bareA11yRss.push_back(b->rssMiB);
            a11yRssRatio.push_back(a->rssMiB / b->rssMiB);
            appA11y.push_back(a->a11yMs);
            bareA11y.push_back(b->a11yMs);
            a11yRatio.push_back(a->a11yMs / b->a11yMs);
        }
        watch->stop();
    }

    const std::string load = loadAverage();
    if (watch) {
        const double a11y = bench::median(a11yRatio);
        const double a11yRss = bench::median(a11yRssRatio);
        bench::printRow("Start-up: start → window on the accessibility bus",
                        bench::fixed(bench::median(appA11y), 0) + " ms",
                        bench::fixed(bench::median(bareA11y), 0) + " ms",
                        bench::fixed(a11y, 2) + "×", "≤ 1.2×", a11y <= 1.2);
        bench::printRow("Start-up: resident memory 1 s after the first frame, screen reader on",
                        bench::fixed(bench::median(appA11yRss), 1) + " MiB",
                        bench::fixed(bench::median(bareA11yRss), 1) + " MiB",
                        bench::fixed(a11yRss, 2) + "×", "≤ 1.25×", a11yRss <= 1.25);
    } else {
        bench::printNote("start-up: accessibility bus not measured: " + noBus.toStdString());
    }
    const double paint = bench::median(paintRatio);
    const double cpu = bench::median(cpuRatio);
    const double rss = bench::median(rssRatio);
    bench::printRow("Start-up: resident memory 1 s after the first frame",
                    bench::fixed(bench::median(appRss), 1) + " MiB",
                    bench::fixed(bench::median(bareRss), 1) + " MiB", bench::fixed(rss, 2) + "×",
                    "≤ 1.25×", rss <= 1.25);
    bench::printRow("Start-up: start → first paint",
                    bench::fixed(bench::median(appPaint), 0) + " ms",
                    bench::fixed(bench::median(barePaint), 0) + " ms", bench::fixed(paint, 2) + "×",
                    "≤ 1.3×", paint <= 1.3);
    bench::printRow("Start-up: UI thread's CPU time until the first frame",
                    bench::fixed(bench::median(appCpu), 0) + " ms",
                    bench::fixed(bench::median(bareCpu), 0) + " ms", bench::fixed(cpu, 2) + "×",
                    "≤ 1.3×", cpu <= 1.3);
    bench::printNote("start-up: " + std::to_string(runs) + " pairs each, in turn; platform " +
                     platformName() + "; yardstick: a bare window with the four tab titles; " +
                     "load average (1, 5, 15 min) at the end " + load);
    return 0;
}
