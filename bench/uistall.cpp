// The UI thread never stalls: a 1 ms timer on the UI thread records the longest gap between two
// ticks while the real window does each of its jobs against the demo service (run in-process):
// building the window, signing in, reloading lists of 10, 100 and 1,000 projects, cloning,
// synchronising and checking the tools, with slow tools first on PATH. Each action counts from
// the moment it is started until its outcome is shown (for a reload: every row of the new list)
// and 200 ms more (layout and painting).
// Usage: bench-uistall [--runs N]   (inside scripts/with-test-keyring: sign-in stores a token)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/process.h"
#include "base/worker.h"
#include "config/config.h"
#include "devservice/browserconfirm.h"
#include "devservice/devservice.h"
#include "frontservice.h"
#include "measure.h"
#include "session/tokenstore.h"
#include "stallprobe.h"
#include "ui/mainwindow.h"
#include "uiwait.h"

namespace {

// The longest wait for an action's outcome. After that measure() gives the action up, which ends
// the whole benchmark.
constexpr int kWaitMs = 120000;
constexpr int kSettleMs = 200;
// These names are the keys of the results as well as the text shown. main() compares against them
// to choose a limit, so run() and main() have to use the same strings; the reloads of 100 and
// 1,000 are spelled out in both places.
const std::string kFirstBuild = "build the window, first in the process";
const std::string kBuild = "build the window (later ones)";
const std::string kRowsRemoved = "reload 10 after 1,000 (1,000 rows removed)";

void writeScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Seven tools that take 1 s to tell their version; git still works for everything else.
void writeSlowTools(const QString& dir, const std::string& realGit) {
    for (const char* name : {"node", "npm", "php", "composer", "codex", "claude"}) {
        writeScript(QDir(dir).filePath(QString::fromLatin1(name)),
                    QByteArray("sleep 1\necho \"") + name + " 1.0.0\"");
    }
    // Only a call whose first argument is --version waits; "git status" goes straight to the real
    // program. realGit must be the path found before this folder was put on PATH, or the script
    // would call itself.
    writeScript(QDir(dir).filePath(QStringLiteral("git")),
                "if [ \"$1\" = --version ]; then sleep 1; fi\nexec '" +
                    QByteArray::fromStdString(realGit) + "' \"$@\"");
}

// A missing widget or label gives an empty string rather than a crash. The polled conditions below
// rely on that: they simply stay false until the label exists.
QString labelText(QWidget* w, const char* name) {
    auto* l = w ? w->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return l ? l->text() : QString();
}

// Returns null when there is no such button. Most callers click the result without asking, so the
// name must exist in the window.
QPushButton* buttonNamed(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

QPushButton* buttonWithText(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

// The title has to match exactly; an unknown one leaves the current tab as it is.
void showTab(QWidget* window, const QString& title) {
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabs"));
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == title) tabs->setCurrentIndex(i);
    }
}

// Rows on screen, counted without looking inside a row (the predicate runs every 2 ms).
int shownRows(const QObject* parent) {
    int n = 0;
    for (const QObject* child : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        // A tab widget hides the pages that are not current, so rows are counted only while their
        // tab is in front. That is why reload() switches to the tab first.
        if (!w || w->isHidden()) continue;
        // A row counts as 1 and is not entered; any other visible widget is searched for rows
        // within it. With 1,000 rows this saves walking through all their labels and buttons.
        n += w->objectName() == QLatin1String("projectRow") ? 1 : shownRows(w);
    }
    return n;
}

// Unlike shownRows(), this counts hidden rows too, so it works whichever tab is in front.
int toolRows(QWidget* window) {
    return static_cast<int>(window->findChildren<QWidget*>(QStringLiteral("toolRow")).size());
}

// Drives the real window through one action after another and collects the longest gap for each.
// It keeps references to both services, which must outlive it.
class Bench {
  public:
    Bench(devservice::DevService& service, bench::FrontService& front, QString dir)
        : service_(service), front_(front), dir_(std::move(dir)) {
        // The window talks to the front service, whose project count reload() can change, and not
        // to the demo service directly.
        services_.apiBaseURL = front_.origin();
        // Stands in for opening a browser: the address is only noted, and signIn() answers it. The
        // function holds its own shared pointers to the list and the mutex instead of this, so it
        // does not depend on the lifetime of the Bench.
        services_.open = [m = openedMutex_, opened = opened_](const std::string& target) {
            std::lock_guard<std::mutex> g(*m);
            opened->push_back(target);
            return base::Error();
        };
        services_.chooseFolder = [](QWidget*) { return QString(); };
    }

    // One pass through every action; false (with the reason on stderr) when one did not finish.
    bool run(int number) {
        // Folder and preferences are new for each run, so every run has to clone again instead of
        // finding the copy of the one before.
        const QString runDir = QDir(dir_).filePath(QStringLiteral("run-%1").arg(number));
        QDir().mkpath(runDir);
        prefs_ = std::make_unique<QSettings>(runDir + "/preferences.ini", QSettings::IniFormat);
        config::SetRootDir(*prefs_, runDir + "/tidewillow");
        (void)session::ClearToken();
        front_.setProjectCount(10);

        // The first window of the process also pays the toolkit's one-time set-up (fonts,
        // style, the keyring connection): start-up time, reported on its own.
        bool ok = measure(
            number == 1 ? kFirstBuild : kBuild,
            [&] {
                window_ = ui::NewMainWindow(prefs_.get(), services_);
                window_->show();
            },
            [&] { return toolRows(window_.get()) == 7; });
        // Each step runs only if those before it succeeded, and the order matters: synchronising
        // needs the cloned copy, and the last reload has 1,000 rows to remove only because it
        // follows the reload of 1,000.
        ok = ok && signIn();
        ok = ok && reload(10, "reload 10 projects");
        ok = ok && clone();
        ok = ok && synchronise();
        ok = ok && reload(100, "reload 100 projects");
        ok = ok && reload(1000, "reload 1,000 projects");
        ok = ok && reload(10, kRowsRemoved);
        ok = ok && measure(
                       "check the tools (slow tools)",
                       [&] {
                           showTab(window_.get(), QStringLiteral("Systemprüfung"));
                           buttonNamed(window_.get(), "recheckButton")->click();
                       },
                       [&] {
                           return buttonNamed(window_.get(), "recheckButton")->isEnabled() &&
                                  toolRows(window_.get()) == 7;
                       });
        // The window got a plain pointer to the preferences, so it has to go before the next run
        // replaces prefs_.
        window_.reset();
        // Background work of this run gets up to 30 s to end, and its pending events are handled
        // here, so that they do not fall into the next run's measurements.
        base::waitForWorkers(std::chrono::seconds(30));
        QCoreApplication::processEvents();
        return ok;
    }

    // One second of event loop without any action. This gap comes from the machine and is the
    // floor for reading the other figures.
    double idleMs() {
        probe_.reset();
        bench::runFor(1000);
        return probe_.longestMs();
    }

    const std::map<std::string, std::vector<double>>& gaps() const { return gaps_; }
    const std::vector<std::string>& order() const { return order_; }

  private:
    // Runs one action and stores its longest gap. The probe is reset before start(), so time that
    // start() itself blocks the thread counts as well. An action that did not finish leaves no
    // figure, only a line on stderr with what the window showed.
    bool measure(const std::string& action, const std::function<void()>& start,
                 const std::function<bool()>& done) {
        probe_.reset();
        start();
        // The condition is evaluated on the UI thread while the probe is running, so a slow one
        // would itself show up as a stall. Conditions passed in here have to be cheap.
        const bool finished = bench::runUntil(done, kWaitMs);
        bench::runFor(kSettleMs);
        // Read before anything is printed, so the output does not count as part of the gap.
        const double gap = probe_.longestMs();
        if (!finished) {
            std::fprintf(stderr, "%s: did not finish; shown: %s | %s | %s\n", action.c_str(),
                         qPrintable(labelText(window_.get(), "startStatus")),
                         qPrintable(labelText(window_.get(), "projectsStatus")),
                         qPrintable(rowStatus()));
            return false;
        }
        if (std::find(order_.begin(), order_.end(), action) == order_.end()) {
            order_.push_back(action);
        }
        gaps_[action].push_back(gap);
        std::printf("  %-40s %7.1f ms\n", action.c_str(), gap);
        std::fflush(stdout);
        return true;
    }

    // Returns a copy made under the lock, so the caller can look through it while further
    // addresses are added.
    std::vector<std::string> openedTargets() const {
        std::lock_guard<std::mutex> g(*openedMutex_);
        return *opened_;
    }

    bool signIn() {
        // The list keeps growing over the runs. If it holds one address from run 1, run 2 waits
        // for a second one and does not answer the old one again.
        const size_t before = openedTargets().size();
        const QString expected = QStringLiteral("Angemeldet als ") +
                                 QString::fromStdString(service_.data().account.handle);
        std::future<base::Error> answer;
        const bool ok = measure(
            "sign in",
            [&] {
                showTab(window_.get(), QStringLiteral("Start"));
                buttonNamed(window_.get(), "signInButton")->click();
            },
            [&] {
                const auto opened = openedTargets();
                // The browser's part runs beside the UI thread, as a real browser would.
                if (!answer.valid() && opened.size() > before) {
                    answer = std::async(std::launch::async, devservice::answerInBrowser,
                                        opened.back(), true);
                }
                return labelText(window_.get(), "startStatus") == QStringLiteral("Angemeldet.") &&
                       labelText(window_.get(), "accountLabel") == expected;
            });
        // get() waits for the browser's part and is called after the measurement, so this wait is
        // not in the gap. The future is invalid if no address was ever opened, and get() must not
        // be called then.
        if (answer.valid()) {
            if (base::Error err = answer.get()) {
                std::fprintf(stderr, "answering in the browser: %s\n", err.message().c_str());
                return false;
            }
        }
        return ok;
    }

    bool reload(int count, const std::string& action) {
        front_.setProjectCount(count);
        // The space after the number keeps the counts apart: "10 Projekt(e)." is not the start of
        // "100 Projekt(e)." or "1000 Projekt(e).".
        const QString expected = QStringLiteral("%1 Projekt(e).").arg(count);
        return measure(
            action,
            [&] {
                showTab(window_.get(), QStringLiteral("Projekte"));
                buttonNamed(window_.get(), "reloadButton")->click();
            },
            [&] {
                // Both conditions are needed, since rows are built in batches and the status text
                // alone does not prove that the whole list is there.
                return labelText(window_.get(), "projectsStatus").startsWith(expected) &&
                       shownRows(window_.get()) == count;
            });
    }

    // Finds the row of the demo service's first project, the one main() also gives to the front
    // service. It is searched for on every call instead of being kept, because a reload can
    // replace rows. Null when there is no such row.
    QWidget* cloneableRow() const {
        const QString name = QString::fromStdString(service_.data().projects.front().name);
        for (auto* row : window_->findChildren<QWidget*>(QStringLiteral("projectRow"))) {
            if (row->accessibleName() == name) return row;
        }
        return nullptr;
    }

    QString rowStatus() const {
        return window_ ? labelText(cloneableRow(), "projectStatus") : QString();
    }

    // Clicks a button in the project's row and waits until its status reads exactly outcome. The
    // button is looked up before measure() starts, so the search is not part of the gap.
    bool rowAction(const std::string& action, const QString& buttonText, const QString& outcome) {
        QWidget* row = cloneableRow();
        QPushButton* button = row ? buttonWithText(row, buttonText) : nullptr;
        if (!button) {
            std::fprintf(stderr, "%s: no button %s\n", action.c_str(), qPrintable(buttonText));
            return false;
        }
        return measure(
            action, [&] { button->click(); }, [&] { return rowStatus() == outcome; });
    }

    bool clone() {
        return rowAction("clone", QStringLiteral("Klonen"), QStringLiteral("Geklont."));
    }
    bool synchronise() {
        return rowAction("synchronise (unchanged)", QStringLiteral("Synchronisieren"),
                         QStringLiteral("Synchronisiert."));
    }

    devservice::DevService& service_;
    bench::FrontService& front_;
    QString dir_;
    ui::Services services_;
    std::unique_ptr<QSettings> prefs_;
    // Declared after prefs_ so that it is destroyed first, as the window uses the preferences.
    std::unique_ptr<QWidget> window_;
    bench::StallProbe probe_;
    std::shared_ptr<std::mutex> openedMutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> opened_ =
        std::make_shared<std::vector<std::string>>();
    std::map<std::string, std::vector<double>> gaps_;
    // The table's order: the two kinds of window building side by side.
    std::vector<std::string> order_{kFirstBuild, kBuild};
};

std::string ms(double v) {
    return bench::fixed(v, 1) + " ms";
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, because that is when Qt picks the platform
    // plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = bench::intOption(argc, argv, "--runs", 7);
    QApplication app(argc, argv);
    // The benchmark clears and stores a token, which must not happen in the user's own keyring.
    // Exit status 2 marks a missing requirement, 1 a failed run.
    if (!qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING")) {
        std::fprintf(stderr, "run inside scripts/with-test-keyring (sign-in stores a token)\n");
        return 2;
    }
    const auto realGit = base::lookPath("git");
    if (!realGit) {
        std::fprintf(stderr, "git is not installed\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString tools = dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(home + "/.config");
    QDir().mkpath(tools);
    writeSlowTools(tools, *realGit);
    QFile gitconfig(home + "/.gitconfig");
    gitconfig.open(QIODevice::WriteOnly);
    gitconfig.write(
        "[user]\n\tname = Lena Demo\n\temail = lena@example.invalid\n"
        "[init]\n\tdefaultBranch = main\n");
    gitconfig.close();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    // Set before the service and the window exist, so everything started from here on finds the
    // slow tools first.
    qputenv("PATH", (tools + ":").toUtf8() + qgetenv("PATH"));

    auto log = std::make_shared<std::string>();
    auto logMutex = std::make_shared<std::mutex>();
    devservice::DevServiceOptions options;
    options.dataDir = dir.filePath(QStringLiteral("service")).toStdString();
    options.pollInterval = std::chrono::seconds(1);
    // The lambda shares ownership of the text and its mutex; the lock keeps lines whole if the
    // service logs from several threads.
    options.log = [log, logMutex](const std::string& line) {
        std::lock_guard<std::mutex> g(*logMutex);
        *log += line + "\n";
    };
    devservice::DevService service(options);
    if (base::Error err = service.start()) {
        std::fprintf(stderr, "demo service: %s\n", err.message().c_str());
        return 1;
    }
    // Created only after start() has succeeded, since it needs the address of the running service.
    bench::FrontService front(service.origin(), service.data().projects.front());

    Bench b(service, front, dir.path());
    // Measured before the first window is built, so no window work is in the noise figure.
    const double idle = b.idleMs();
    std::printf("idle: longest gap %.1f ms\n", idle);
    for (int i = 1; i <= runs; ++i) {
        std::printf("run %d\n", i);
        if (!b.run(i)) {
            std::fprintf(stderr, "demo service log:\n%s", log->c_str());
            return 1;
        }
    }
    (void)session::ClearToken();

    bench::printInfoRow("UI stall: idle, nothing to do (machine noise)", ms(idle), "–", ms(idle));
    for (const std::string& action : b.order()) {
        const auto& values = b.gaps().at(action);
        const double median = bench::median(values);
        const double worst = *std::max_element(values.begin(), values.end());
        const std::string figure = "UI stall: " + action;
        const std::string result = ms(median) + " (worst " + ms(worst) + ")";
        // The median decides, and the worst value is only shown: for "sign in" with a median of 38
        // ms and a worst of 70 ms, the row passes its limit of 50 ms.
        if (action == "reload 100 projects") {
            bench::printRow(figure, ms(median), "–", result, "≤ 100 ms", median <= 100);
        } else if (action == "reload 1,000 projects") {
            // Rows are built a batch per event-loop turn: the stall must not grow with the list.
            bench::printRow(figure, ms(median), "–", result, "≤ 100 ms", median <= 100);
        } else if (action == kFirstBuild || action == kRowsRemoved) {
            // Reported without a limit. The first build happens once per process, so its median
            // and worst are the same single value.
            bench::printInfoRow(figure, ms(median), "–", result);
        } else {
            bench::printRow(figure, ms(median), "–", result, "≤ 50 ms", median <= 50);
        }
    }
    bench::printNote(
        "UI stall: longest gap of a 1 ms timer on the UI thread, median of " +
        std::to_string(runs) +
        " runs; offscreen platform unless QT_QPA_PLATFORM says otherwise; demo service "
        "in-process, private keyring");
    return 0;
}
