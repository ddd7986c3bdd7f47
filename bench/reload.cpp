// What a reload of the Projects tab costs with many cloned projects: the real tab over the real
// project list, its git against a loopback git server. Counts from the session's start until
// every row is in the list view and until every state line is filled, the git processes and
// fetches that takes, and the same for a reload right after. Measured twice: with the fetch rule
// as the app has it, and with it switched off through the list's clock seam (a clock that jumps
// past the five minutes at every look, so every read fetches, as every reload did before).
// Usage: bench-reload [--projects N]   (inside scripts/with-test-keyring: the token is stored)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <httplib.h>

#include "base/process.h"
#include "base/worker.h"
#include "devservice/githttp.h"
#include "measure.h"
#include "model/projectlist.h"
#include "model/session.h"
#include "session/tokenstore.h"
#include "ui/services.h"
#include "ui/tabs.h"
#include "uiwait.h"

namespace {

namespace fs = std::filesystem;

// The limit for a single wait, ten minutes. When it runs out, a message goes to stderr and the
// figure is still taken.
constexpr int kWaitMs = 600000;
// The git server checks for this pair and the account answer hands out the same one, so the app's
// git can sign in.
const std::string kUser = "bench";
const std::string kPassword = "bench-pw";

void writeFile(const QString& path, const QByteArray& body, bool executable = false) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(body);
    f.close();
    if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs git by its full path, so the runs that prepare the repositories bypass the counting script.
// A failure prints git's output.
bool git(const std::string& realGit, const std::string& dir, std::vector<std::string> args) {
    auto out = base::run(base::Context::background(),
                         base::Command{realGit, std::move(args), dir, {}, std::nullopt});
    if (out.error) std::fprintf(stderr, "git failed: %s\n", out.output.c_str());
    return !out.error;
}

// A missing file counts as 0 lines: the counter file is deleted before a measurement and only
// comes back with the first git run.
int lines(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(f.readAll().count('\n'));
}

// The results of one measure() call. The first four count from the session's start, the reload
// ones from the reload; times are in milliseconds.
struct Figures {
    double rowsMs = 0;
    double statesMs = 0;
    int processes = 0;
    int fetches = 0;
    double reloadMs = 0;
    int reloadProcesses = 0;
    int reloadFetches = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the QApplication is made, which picks its platform then. A platform
    // chosen by the caller stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = bench::intOption(argc, argv, "--projects", 200);
    // Checked before anything is written, since a token is saved further down. Exit code 2 means
    // the benchmark could not run, 1 that its preparation failed or the goal was missed.
    if (!qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING")) {
        std::fprintf(stderr, "run inside scripts/with-test-keyring\n");
        return 2;
    }
    QTemporaryDir tmp;
    const auto at = [&](const QString& name) { return QDir(tmp.path()).filePath(name); };
    // Looked up before PATH gets the counting script in front. Found later, it would be the script
    // itself, which would then start itself without end.
    const std::string realGit = QStandardPaths::findExecutable(QStringLiteral("git")).toStdString();
    if (realGit.empty()) return 2;
    QDir().mkpath(at("home"));
    // Points git and the app at a home inside the temporary directory. The .gitconfig written
    // there supplies the identity the commit below needs and the branch name "main" that is
    // pushed.
    qputenv("HOME", at("home").toUtf8());
    qputenv("XDG_CONFIG_HOME", at("home/.config").toUtf8());
    writeFile(at("home/.gitconfig"),
              "[user]\n\tname = Bench\n\temail = bench@example.invalid\n[init]\n"
              "\tdefaultBranch = main\n");

    // One seed repository, copied to n bare repositories and n working copies.
    const std::string seed = at("seed.git").toStdString();
    const std::string work = at("work").toStdString();
    // The clone records the seed's path as its origin; that text is what gets replaced in the
    // copies further down.
    if (!git(realGit, {}, {"init", "-q", "--bare", seed}) ||
        !git(realGit, {}, {"clone", "-q", seed, work})) {
        return 1;
    }
    writeFile(at("work/README.md"), "Bench\n");
    if (!git(realGit, work, {"add", "-A"}) ||
        !git(realGit, work, {"commit", "-q", "-m", "start"}) ||
        !git(realGit, work, {"push", "-q", "origin", "main"})) {
        return 1;
    }

    httplib::Server server;
    std::atomic<int> gitRequests{0};
    // Raised on the server's threads while the main thread reads and resets it, hence atomic.
    std::atomic<int> fetches{0};
    devservice::mountGitHttp(
        server, {at("repos").toStdString(), kUser, kPassword, [&](const std::string& line) {
                     ++gitRequests;
                     // One answered ref advertisement per fetch (the challenge before it is not
                     // one).
                     if (line.find("info/refs") != std::string::npos &&
                         line.find("(200)") != std::string::npos) {
                         ++fetches;
                     }
                 }});
    // Bound before the loop because the port becomes part of the project addresses; connections
    // are served only once the thread below runs.
    const int port = server.bind_to_any_port("127.0.0.1");
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    std::string list = R"({"projects":[)";
    QDir().mkpath(at("repos"));
    QDir().mkpath(at("root"));
    for (int i = 0; i < n; ++i) {
        const std::string slug = "p" + std::to_string(i);
        const std::string url = origin + "/git/" + slug + ".git";
        fs::copy(seed, at("repos").toStdString() + "/" + slug + ".git",
                 fs::copy_options::recursive);
        const std::string wc = at("root").toStdString() + "/" + slug;
        fs::copy(work, wc, fs::copy_options::recursive);
        // The working copy's origin is the project's address on the server.
        QFile config(QString::fromStdString(wc + "/.git/config"));
        config.open(QIODevice::ReadOnly);
        QByteArray text = config.readAll();
        config.close();
        // Swaps the seed's path for the server's address, so a fetch in this copy goes over HTTP
        // and is counted. Left alone, it would read the seed directly and the count would stay 0.
        text.replace(QByteArray::fromStdString(seed), QByteArray::fromStdString(url));
        writeFile(config.fileName(), text);
        // Builds the JSON by hand: a comma goes before each entry but the first, and i = 0 becomes
        // the project p0 with id 1.
        list += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i + 1) + R"(,"name":")" +
                slug + R"(","slug":")" + slug + R"(","git_url":")" + url +
                R"(","created_at":"2026-01-01T00:00:00Z"})";
    }
    list += "]}";
    server.Get("/api/v1/account", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"account":{"handle":"bench","gitlab_username":")" + kUser +
                            R"(","gitlab_password":")" + kPassword + R"("}})",
                        "application/json");
    });
    // The handler reads the list by reference, so the string must not change once the server
    // listens and must live until the thread is joined.
    server.Get("/api/v1/projects", [&list](const httplib::Request&, httplib::Response& res) {
        res.set_content(list, "application/json");
    });
    // Started after the handlers are registered and the list is complete, as both are used from
    // the server's threads.
    std::thread serving([&] { server.listen_after_bind(); });

    // Every git the app starts passes a counter first on PATH.
    const QString counter = at("git-runs.txt");
    QDir().mkpath(at("bin"));
    // The script adds one line per run, then exec replaces the shell with the real git, so the app
    // gets git's own output and exit code.
    writeFile(at("bin/git"),
              "#!/bin/sh\necho run >> '" + counter.toUtf8() + "'\nexec '" +
                  QByteArray::fromStdString(realGit) + "' \"$@\"\n",
              true);
    qputenv("PATH", at("bin").toUtf8() + ":" + qgetenv("PATH"));
    session::SaveToken("bench-token");

    // A settings file of its own in the temporary directory, whose root_dir leads the list to the
    // working copies made above.
    QSettings prefs(at("prefs.ini"), QSettings::IniFormat);
    prefs.setValue("root_dir", at("root"));
    ui::Services services;
    services.apiBaseURL = origin;
    services.open = [](const std::string&) { return base::Error(); };
    services.chooseFolder = [](QWidget*) { return QString(); };

    // Measures a first load and a reload with a new window, session and list, so that no objects
    // carry over from the other run. With rule true the list keeps its own clock.
    const auto measure = [&](bool rule) {
        Figures f;
        auto window = std::make_unique<QWidget>();
        new QVBoxLayout(window.get());
        auto* session = new model::Session(services.apiBaseURL, services.open, window.get());
        auto* projects = new model::ProjectList(session, &prefs, window.get());
        if (!rule) {
            // Every look at the clock is ten minutes on: every read finds its fetch stale.
            auto now = std::make_shared<model::Clock::time_point>(model::Clock::now());
            // The time is held by a shared pointer because the lambda outlives this block.
            // Successive looks return 10, 20 and 30 minutes after the start, so two looks are
            // always further apart than five minutes.
            projects->setClock([now] { return *now += std::chrono::minutes(10); });
        }
        QWidget* tab = ui::newProjectsTab(projects, &prefs, window.get(), services);
        tab->setParent(window.get());
        window->layout()->addWidget(tab);
        window->show();
        // Counts the row widgets not hidden within the tab, not the model's rows, so the figure
        // includes building the view.
        const auto rowsShown = [&] {
            int shown = 0;
            for (auto* row : tab->findChildren<QWidget*>(QStringLiteral("projectRow"))) {
                if (row->isVisibleTo(tab)) ++shown;
            }
            return shown >= n;
        };
        // Done when the list is loaded in full, the records have a git state with no refresh
        // running, and the state labels have text. The refresh check matters for the reload, where
        // a record may still hold its earlier state.
        const auto statesRead = [&] {
            if (projects->status().kind != model::ListStatus::Kind::Loaded ||
                projects->rowCount() < n) {
                return false;
            }
            for (int i = 0; i < projects->rowCount(); ++i) {
                const model::ProjectRecord* r = projects->at(i);
                if (!r->gitState || projects->refreshing(r->key)) return false;
            }
            for (auto* l : tab->findChildren<QLabel*>(QStringLiteral("projectState"))) {
                if (l->text().isEmpty()) return false;
            }
            return true;
        };
        // Both counters are cleared just before the clock starts, so building the window is not
        // part of the figures.
        QFile::remove(counter);
        fetches = 0;
        QElapsedTimer t;
        t.start();
        session->start(std::chrono::seconds(5));
        if (!bench::runUntil(rowsShown, kWaitMs)) std::fprintf(stderr, "rows not shown\n");
        f.rowsMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (!bench::runUntil(statesRead, kWaitMs)) std::fprintf(stderr, "states not read\n");
        // The clock was not restarted, so this includes the time for the rows: rows after 300 ms
        // and states 600 ms later give 900 ms here.
        f.statesMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        f.processes = lines(counter);
        f.fetches = fetches;

        // "Aktualisieren" right after.
        QFile::remove(counter);
        fetches = 0;
        // The reload gets a fresh clock and fresh counters; its figures do not include the first
        // load.
        t.restart();
        projects->reload();
        if (!bench::runUntil(statesRead, kWaitMs)) std::fprintf(stderr, "reload not done\n");
        f.reloadMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        f.reloadProcesses = lines(counter);
        f.reloadFetches = fetches;
        // The window owns the session, the list and the tab, so they go with it. Then the workers
        // get up to a minute to finish and the events they left are handled, to keep late git runs
        // out of the next measurement's counters.
        window.reset();
        base::waitForWorkers(std::chrono::seconds(60));
        QCoreApplication::processEvents();
        return f;
    };
    // "before" is the run with the rule off and fills the yardstick column; "after" is the app as
    // it is.
    const Figures before = measure(false);
    const Figures after = measure(true);

    const std::string of = " (" + std::to_string(n) + " cloned projects)";
    const auto ms = [](double v) { return bench::fixed(v, 0) + " ms"; };
    bench::printInfoRow("rows in the list view" + of, ms(after.rowsMs), ms(before.rowsMs),
                        "rule off: before");
    bench::printInfoRow("every state line filled" + of, ms(after.statesMs), ms(before.statesMs),
                        "rule off: before");
    bench::printInfoRow(
        "git processes, first load" + of, std::to_string(after.processes),
        std::to_string(before.processes),
        "fetches " + std::to_string(after.fetches) + " / " + std::to_string(before.fetches));
    // The only row with a goal. Times and process counts are shown beside it but decide nothing;
    // the exit code follows the same test.
    bench::printRow("fetches of a reload right after" + of, std::to_string(after.reloadFetches),
                    std::to_string(before.reloadFetches),
                    std::to_string(after.reloadProcesses) + " / " +
                        std::to_string(before.reloadProcesses) + " git processes, " +
                        ms(after.reloadMs) + " / " + ms(before.reloadMs),
                    "0 fetches", after.reloadFetches == 0);
    bench::printNote(
        "bench-reload: the real Projects tab and project list offscreen, git over "
        "smart HTTP on loopback; the yardstick column is the same app with the fetch "
        "rule switched off through the list's clock seam (every read fetches, as "
        "every reload did before)");
    // The serving thread uses the server, the list and the counters, all locals of main(), so it
    // has to end before they are destroyed.
    server.stop();
    serving.join();
    return after.reloadFetches == 0 ? 0 : 1;
}
