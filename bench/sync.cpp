// Synchronising an unchanged working copy against a local bare repository: the app's own
// synchronise job and the state refresh after it (one status, fetch, merge and push when they
// have something to do, the state line) against plain git commands in a shell script. Both run in
// turn; the figure is the median of the pairwise ratios. Then the git processes each path starts,
// counted through a wrapper on PATH, for a copy with nothing to do and for one with one new file.
// Usage: bench-sync [--runs N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/process.h"
#include "gitclone/gitclone.h"
#include "gitclone/refs.h"
#include "gitclone/status.h"
#include "gitclone/upload.h"
#include "measure.h"
#include "model/jobhost.h"
#include "model/staterefresher.h"
#include "model/syncjob.h"

// qputenv() changes this process's environment, and shellSync() hands environ to the shell, so
// HOME and PATH as main() sets them apply to the script's git too.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// main() writes this text to a file that shellSync() runs. The commit branch is entered only when
// the status is not empty, so $3 matters only for a copy with changes. With set -e a failing git
// command ends the script with a non-zero status, which shellSync() reports as false.
const char* const kScript = R"SH(#!/bin/sh
# Synchronising an unchanged working copy with plain git: $1 the working copy, $2 the remote.
set -e
cd "$1"
export GIT_TERMINAL_PROMPT=0
git diff --name-only --diff-filter=U
if [ -n "$(git status --porcelain)" ]; then git add -A; git commit -q -m "$3"; fi
git pull --no-rebase "$2"
git push "$2"
git status --porcelain --branch
)SH";

// Runs one git command for setting up the repositories, with a limit of 60 s. An empty Error means
// success and tests false, so callers write "if (err)". args must not be empty, because the
// message on failure names its first element.
base::Error git(const std::vector<std::string>& args, const std::string& dir = {}) {
    const auto ctx =
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(60));
    const base::RunOutput out = base::run(ctx, {"git", args, dir, {}, {}});
    if (out.error) return base::Error::make("git " + args.front() + ": " + out.output);
    return {};
}

// Hosts the app's own synchronise job and the state refresh after it, as the project list
// does, without a window or a service.
class BenchHost : public QObject, public model::JobHost {
  public:
    // The method is const in the interface while UiPost takes a non-const object, hence the cast.
    base::UiPost uiPost() const override { return base::UiPost(const_cast<BenchHost*>(this)); }
    base::Context sessionContext() const override { return session_; }
    gitclone::Credentials credentials() const override { return {}; }
    model::GitLoginPtr gitLogin() const override {
        return std::make_shared<model::GitLogin>(gitclone::Credentials{}, nullptr);
    }
    std::chrono::milliseconds stepLimit() const override { return std::chrono::seconds(60); }
    void changed(const model::RecordPtr&) override {}
    // Leaves the loop at once on any outcome but Synchronised. Otherwise the loop runs on until
    // the state has been read, so the time of synchronise() includes that read.
    void jobEnded(const model::RecordPtr& record, model::Outcome outcome,
                  base::Error error) override {
        record->job.reset();
        if (outcome != model::Outcome::Synchronised) {
            // An outcome other than Synchronised may come without an error. It gets one here, so
            // that synchronise() cannot return success for it.
            error_ = error ? error : base::Error::make("the job ended without synchronising");
            return loop_.quit();
        }
        // The state line after it, without a second fetch, as the list reads it.
        record->lastFetch = model::Clock::now();
        // Nothing quits the loop here: the callback given to refresher_ does so once the state is
        // there.
        refresher_.queue(record);
    }
    // main() writes a name and e-mail address into the .gitconfig, so this question means the
    // set-up did not take effect. The job is ended instead of being left waiting for an answer.
    void askIdentity(const model::RecordPtr& record) override {
        error_ = base::Error::make("unexpected identity question");
        record->job->end();
    }
    void askCommit(const model::RecordPtr& record) override {
        // The cast holds because synchronise() puts nothing but a SyncJob into record->job.
        auto* job = static_cast<model::SyncJob*>(record->job.get());
        // An empty message says that the caller expects an unchanged copy. Changes found then are
        // an error, not something to commit, as they would falsify the timing.
        if (message_.empty()) {
            error_ = base::Error::make("unexpected changes");
            return job->end();
        }
        // The commit dialog's default: every line that is not held back.
        gitclone::CommitRequest request{message_, {}, {}, {}};
        for (const auto& line : gitclone::GroupChanges(job->workingStatus()->entries)) {
            if (!line.checkedByDefault()) continue;
            // One line can stand for several paths, so all its pathspecs go into the request.
            for (auto& p : line.pathspecs()) request.paths.push_back(std::move(p));
        }
        job->provideCommit(std::move(request), true);
    }

    // One "Synchronisieren" of the working copy, to the end of the state read after it.
    base::Error synchronise(const std::string& work, const std::string& url,
                            const std::string& message) {
        // A new record for each call, so no state or fetch time of an earlier run shortens this
        // one. message_ and error_ are members and have to be set anew before the job starts.
        auto record = std::make_shared<model::ProjectRecord>();
        record->project.GitURL = url;
        record->folder = work;
        record->state = model::ProjectState::Cloned;
        message_ = message;
        error_ = {};
        record->job = std::make_shared<model::SyncJob>(*this, record);
        record->job->start();
        // Blocks until jobEnded() or the refresher's callback quits the loop. The end has to
        // arrive while the loop runs, because a quit() before exec() has no effect.
        loop_.exec();
        return error_;
    }

  private:
    base::Context session_ = base::Context::withCancel(base::appContext());
    model::StateRefresher refresher_{
        *this, [](const model::RecordPtr&) { return true; },
        [this](const model::RecordPtr& record, const std::string&, model::RecordSerial) {
            // A missing git state counts as a failure. Without this check a run that skipped the
            // read would look fast and successful.
            if (!record || !record->gitState) error_ = base::Error::make("the state was not read");
            loop_.quit();
        }};
    QEventLoop loop_;
    std::string message_;
    base::Error error_;
};

// Runs the script to its end and tells whether it succeeded. The shell takes script as the file to
// run, so work, url and message become $1, $2 and $3.
bool shellSync(const std::string& script, const std::string& work, const std::string& url,
               const std::string& message = "m") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The actions run in the order they were added: stdout must already point to /dev/null when
    // stderr is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>("/bin/sh"),       const_cast<char*>(script.c_str()),
                    const_cast<char*>(work.c_str()),    const_cast<char*>(url.c_str()),
                    const_cast<char*>(message.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A shell ended by a signal has no exit status, so WIFEXITED is asked first and such an end
    // counts as failure.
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
    // Commits need the name and address, and the branch name has to match the "push origin main"
    // below.
    gitconfig.write(
        "[user]\n\tname = Lena Demo\n\temail = lena@example.invalid\n"
        "[init]\n\tdefaultBranch = main\n");
    gitconfig.close();
    // Set before the first git command, so that the settings of the user and the system affect
    // neither path.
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
        // The files grow from 100 lines (i = 0) to 500 lines (i = 4), with one commit for each.
        f.write(QByteArray("line\n").repeated(100 * (i + 1)));
        f.close();
        if (base::Error err = git({"add", "-A"}, work)) return 1;
        if (base::Error err = git({"commit", "-m", "Stand " + std::to_string(i)}, work)) return 1;
    }
    // After this push both sides hold the same commits, so the timed runs have nothing to commit
    // or send.
    if (base::Error err = git({"push", "origin", "main"}, work)) {
        return std::fprintf(stderr, "%s\n", err.message().c_str()), 1;
    }

    BenchHost host;
    const auto appSync = [&](const std::string& w, const std::string& u,
                             const std::string& message = {}) {
        return host.synchronise(w, u, message);
    };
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
        // Both halves of a pair run right after each other, so a change in machine load tends to
        // hit both. Pairs of 30/25, 40/40 and 22/20 ms give the ratios 1.20, 1.00 and 1.10, so the
        // figure is 1.10, although the medians printed beside it, 30 and 25 ms, would give 1.20.
        ratios.push_back(a / s);
        std::printf("run %d: app %.1f ms, script %.1f ms\n", i + 1, a, s);
    }
    const double ratio = bench::median(ratios);
    bench::printRow("Synchronise unchanged copy (local bare repository)",
                    bench::fixed(bench::median(appMs), 1) + " ms",
                    bench::fixed(bench::median(shellMs), 1) + " ms", bench::fixed(ratio, 2) + "×",
                    "≤ 1.2×", ratio <= 1.2);
    bench::printNote("synchronise: " + std::to_string(runs) +
                     " pairs in turn; yardstick: plain git commands in a /bin/sh script");

    // The git processes each path starts: a wrapper first on PATH logs every start.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString log = dir.filePath(QStringLiteral("git.log"));
    // Looked up before PATH changes; afterwards the search would find the wrapper, which would
    // then start itself over and over.
    const auto realGit = base::lookPath("git");
    if (!realGit) return std::fprintf(stderr, "git not found\n"), 1;
    QDir().mkpath(bin);
    QFile wrapper(bin + QStringLiteral("/git"));
    wrapper.open(QIODevice::WriteOnly);
    // Appends one line per start and then becomes the real git through exec, so arguments, output
    // and exit status are those of git itself.
    wrapper.write("#!/bin/sh\necho x >> '" + log.toUtf8() + "'\nexec '" +
                  QByteArray::fromStdString(*realGit) + "' \"$@\"\n");
    wrapper.close();
    wrapper.setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    // Done only after the timed runs, so the wrapper's extra shell does not slow them.
    qputenv("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    // Returns the number of git starts during fn, or -1 when fn reports failure. Removing the log
    // first makes each count start at zero; a log that does not exist afterwards means git was
    // never started.
    const auto count = [&](auto&& fn) {
        QFile::remove(log);
        if (!fn()) return -1;
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return static_cast<int>(f.readAll().count('\n'));
    };
    // Each path gets a file of its own name. The app commits and pushes the first one, so the
    // script again finds exactly one new file.
    const auto newFile = [&](int n) {
        QFile f(QString::fromStdString(work + "/neu" + std::to_string(n) + ".txt"));
        f.open(QIODevice::WriteOnly);
        f.write("neu\n");
    };
    const int appNothing = count([&] { return !appSync(work, url); });
    const int shellNothing = count([&] { return shellSync(script, work, url); });
    newFile(1);
    const int appOne = count([&] { return !appSync(work, url, "neu"); });
    newFile(2);
    const int shellOne = count([&] { return shellSync(script, work, url, "neu"); });
    // The limit applies to the app's count alone, and the script's is there for comparison. The
    // test for >= 0 is needed because the -1 of a failed run would otherwise pass as "≤ 5".
    bench::printRow("git processes: synchronise, nothing to do", std::to_string(appNothing),
                    std::to_string(shellNothing), std::to_string(appNothing), "≤ 5",
                    appNothing >= 0 && appNothing <= 5);
    bench::printRow("git processes: synchronise, one new file", std::to_string(appOne),
                    std::to_string(shellOne), std::to_string(appOne), "≤ 8",
                    appOne >= 0 && appOne <= 8);
    bench::printNote(
        "git processes: the job's checks and the state line after it included; "
        "yardstick: the script's own git commands");
    return 0;
}
