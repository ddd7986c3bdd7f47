/*
 * Plays a user of the main window against a local DevService. start() prepares a private home, the
 * service and the callbacks in services_, and has to succeed before openWindow(). The other steps
 * click real widgets and wait for the text the window shows, returning an error that quotes what
 * was shown instead. Opened addresses and service log lines arrive through callbacks and are
 * shared under one mutex.
 */
#include "demostage.h"

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "base/process.h"
#include "base/worker.h"
#include "devservice/browserconfirm.h"
#include "session/tokenstore.h"
#include "ui/mainwindow.h"

namespace e2e {

namespace {

// Names both the awaited state and the text on screen, so a timeout can be understood from the
// message alone.
base::Error shownInstead(const std::string& waitedFor, const QString& shown) {
    return base::Error::make("wartete vergeblich auf " + waitedFor + "; angezeigt: „" +
                             shown.toStdString() + "“");
}

// Accepts a missing label, so conditions that are polled and error messages can use a lookup's
// result without checking it.
QString textOf(QLabel* l) {
    return l ? l->text() : QStringLiteral("(kein Label)");
}

}  // namespace

void typeText(QWidget* w, const QString& text) {
    // QTest::keyClicks stops at the first non-ASCII character; a key event per character does not.
    for (const QChar ch : text) {
        // A click is a press followed by a release. The character travels as the event's text, so
        // no key code is needed for it.
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// On failure the error carries the arguments and git's output; on success the output is the
// result.
base::Result<std::string> runGit(const QStringList& args, const QString& workDir) {
    base::Command cmd{"git", {}, workDir.toStdString(), {}, {}};
    for (const auto& a : args) cmd.args.push_back(a.toStdString());
    const auto ctx =
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(60));
    auto out = base::run(ctx, cmd);
    if (out.error) {
        return base::Error::make("git " + args.join(' ').toStdString() + ": " +
                                 out.error.message() + "\n" + out.output);
    }
    return std::move(out.output);
}

DemoStage::DemoStage() = default;

// The window goes first, while the service can still answer its workers. The token is cleared only
// if a service exists: start() creates one after its keyring check, so a refused start leaves the
// stored token alone.
DemoStage::~DemoStage() {
    closeWindow();
    if (service_) {
        (void)session::ClearToken();
        service_->stop();
    }
}

// The order matters: the keyring check precedes anything that touches the token, the home folder
// exists before .gitconfig is written, and the environment is set before the service starts.
base::Error DemoStage::start(int preferredPort) {
    // Signing in and out replaces the stored token: never in the keyring of the person at the
    // machine.
    if (!qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING"))
        return base::Error::make("nur im privaten Test-Keyring (scripts/with-test-keyring)");
    if (!dir_.isValid()) return base::Error::make("kein temporärer Ordner");
    QDir().mkpath(home());
    QFile gitconfig(home() + "/.gitconfig");
    if (!gitconfig.open(QIODevice::WriteOnly)) return base::Error::make("keine .gitconfig");
    gitconfig.write(
        "[user]\n\tname = Lena Demo\n\temail = lena@example.invalid\n"
        "[init]\n\tdefaultBranch = main\n");
    gitconfig.close();
    // Only this home's git settings count; git never asks on a terminal.
    const std::pair<const char*, QByteArray> vars[] = {
        {"HOME", home().toUtf8()},
        {"XDG_CONFIG_HOME", (home() + "/.config").toUtf8()},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_TERMINAL_PROMPT", "0"},
    };
    // The settings stay in force as long as env_ holds them.
    for (const auto& [name, value] : vars)
        env_.push_back(std::make_unique<testenv::ScopedEnv>(name, value));

    devservice::DevServiceOptions options;
    options.dataDir = QDir(dir_.path()).filePath("service").toStdString();
    options.pollInterval = std::chrono::seconds(1);
    // Captures copies of mutex_ and log_ instead of this; services_.open below does the same.
    options.log = [m = mutex_, log = log_](const std::string& line) {
        std::lock_guard<std::mutex> g(*m);
        *log += line + "\n";
    };
    // Tries the preferred port first and then 0, which lets the system choose. An error on the
    // preferred port is dropped, and one on port 0 is returned. Each attempt gets a new
    // DevService.
    for (int port : {preferredPort, 0}) {
        options.port = port;
        service_ = std::make_unique<devservice::DevService>(options);
        base::Error err = service_->start();
        if (!err) break;
        service_.reset();
        if (port == 0) return err;
    }

    prefs_ = std::make_unique<QSettings>(QDir(dir_.path()).filePath("preferences.ini"),
                                         QSettings::IniFormat);
    // Can be set only now, because the port in the origin is settled by the loop above.
    services_.apiBaseURL = service_->origin();
    // Records the address instead of opening a browser and reports success; confirmSignIn() later
    // answers the last one recorded.
    services_.open = [m = mutex_, opened = opened_](const std::string& target) {
        std::lock_guard<std::mutex> g(*m);
        opened->push_back(target);
        return base::Error();
    };
    services_.chooseFolder = [](QWidget*) { return QString(); };
    // Removes a token left from an earlier run, so that the window begins signed out.
    return session::ClearToken();
}

void DemoStage::openWindow() {
    window_ = ui::NewMainWindow(prefs_.get(), services_);
    window_->show();
}

// Does nothing without a window, so the destructor can call it after a test has. Workers may
// outlive the window; they get up to 30 seconds to end, and then the events they queued are
// processed.
void DemoStage::closeWindow() {
    if (!window_) return;
    window_.reset();
    base::waitForWorkers(std::chrono::seconds(30));
    QCoreApplication::processEvents();
}

QString DemoStage::home() const {
    return QDir(dir_.path()).filePath("home");
}

QString DemoStage::rootDir() const {
    return home() + "/tidewillow";
}

// Returns a copy made under the lock, since the callback may append from another thread.
std::vector<std::string> DemoStage::openedTargets() const {
    std::lock_guard<std::mutex> g(*mutex_);
    return *opened_;
}

std::string DemoStage::serviceLog() const {
    std::lock_guard<std::mutex> g(*mutex_);
    return *log_;
}

base::Error DemoStage::showTab(const QString& title) {
    auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tabs"));
    auto* bar = tabs ? tabs->findChild<QTabBar*>() : nullptr;
    if (!bar) return base::Error::make("keine Tableiste");
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) != title) continue;
        // Clicks the middle of the tab as a user would. The check that follows catches a tab that
        // doesn't react, for example a disabled one.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
        if (tabs->currentIndex() != i)
            return base::Error::make("Tab " + title.toStdString() + " lässt sich nicht wählen");
        return {};
    }
    return base::Error::make("kein Tab " + title.toStdString());
}

// The two halves can also be called separately, to look at the window while the code is shown.
base::Error DemoStage::signIn() {
    if (base::Error err = beginSignIn()) return err;
    return confirmSignIn();
}

// Ends with the confirmation address recorded and the code visible; confirmSignIn() builds on
// that.
base::Error DemoStage::beginSignIn() {
    if (base::Error err = showTab(QStringLiteral("Start"))) return err;
    // The button appears once the stored token has been read (none is stored here).
    QPushButton* signInButton = nullptr;
    testenv::waitUntil(
        [&] {
            // Looked up again on each pass, because the button may not exist yet when the wait
            // begins.
            signInButton = button(window_.get(), QStringLiteral("Im Browser anmelden"));
            return signInButton && signInButton->isVisible();
        },
        kWaitMs);
    if (!signInButton || !signInButton->isVisible())
        return base::Error::make("kein Knopf „Im Browser anmelden“");
    // Counted before the click, so an address from an earlier sign-in can't satisfy the wait: with
    // one recorded, a second must appear.
    const std::size_t before = openedTargets().size();
    QTest::mouseClick(signInButton, Qt::LeftButton);
    auto* status = label(window_.get(), "startStatus");
    if (!testenv::waitUntil([&] { return openedTargets().size() > before; }, kWaitMs))
        return shownInstead("das Öffnen der Bestätigungsseite", textOf(status));
    auto* code = label(window_.get(), "signInCode");
    if (!testenv::waitUntil([&] { return code && code->isVisible(); }, kWaitMs))
        return shownInstead("den Code", textOf(status));
    return {};
}

base::Error DemoStage::confirmSignIn() {
    if (openedTargets().empty()) return base::Error::make("keine Bestätigungsseite geöffnet");
    // Uses the newest address, which belongs to the sign-in begun last.
    if (base::Error err = devservice::answerInBrowser(openedTargets().back(), true)) return err;

    auto* status = label(window_.get(), "startStatus");
    auto* account = label(window_.get(), "accountLabel");
    const QString expected =
        QStringLiteral("Angemeldet als ") + QString::fromStdString(service_->data().account.handle);
    // Both labels must be right in the same pass; the status alone could change before the account
    // is shown.
    if (!testenv::waitUntil(
            [&] { return textOf(status) == "Angemeldet." && textOf(account) == expected; },
            kWaitMs)) {
        return shownInstead("„Angemeldet.“ und „" + expected.toStdString() + "“",
                            textOf(status) + " | " + textOf(account));
    }
    return {};
}

base::Error DemoStage::reloadProjects() {
    if (base::Error err = showTab(QStringLiteral("Projekte"))) return err;
    auto* reload = button(window_.get(), QStringLiteral("Aktualisieren"));
    if (!reload) return base::Error::make("kein Knopf „Aktualisieren“");
    QTest::mouseClick(reload, Qt::LeftButton);
    auto* status = label(window_.get(), "projectsStatus");
    // Set at once by the press, so the wait below sees this reload's outcome, not an older one.
    if (textOf(status) != QStringLiteral("Lade Projekte…"))
        return shownInstead("„Lade Projekte…“", textOf(status));
    // The expected number comes from the service's own data: three projects give "3 Projekt(e).".
    const QString expected = QStringLiteral("%1 Projekt(e).").arg(service_->data().projects.size());
    if (!testenv::waitUntil([&] { return textOf(status) == expected; }, kWaitMs))
        return shownInstead("„" + expected.toStdString() + "“", textOf(status));
    return {};
}

// Returns null if no visible row has this name. The row belongs to the window and may be replaced
// on a reload, so look it up again instead of keeping it.
QWidget* DemoStage::projectRow(const QString& projectName) const {
    for (auto* row : window_->findChildren<QWidget*>(QStringLiteral("projectRow"))) {
        // Rows of a replaced list are hidden until they are deleted.
        if (row->accessibleName() == projectName && !row->isHidden()) return row;
    }
    return nullptr;
}

// Finds the row anew on each call, so it can be polled while the list is rebuilt.
QString DemoStage::rowStatus(const QString& projectName) const {
    QWidget* row = projectRow(projectName);
    return row ? textOf(label(row, "projectStatus")) : QStringLiteral("(keine Zeile)");
}

QString DemoStage::rowState(const QString& projectName) const {
    QWidget* row = projectRow(projectName);
    return row ? textOf(label(row, "projectState")) : QStringLiteral("(keine Zeile)");
}

base::Error DemoStage::cloneProject(const QString& projectName) {
    QWidget* row = projectRow(projectName);
    if (!row) return base::Error::make("keine Zeile für " + projectName.toStdString());
    auto* clone = button(row, QStringLiteral("Klonen"));
    // A disabled button would swallow the click, and the wait below would then run to its limit.
    if (!clone || !clone->isEnabled()) return base::Error::make("kein Knopf „Klonen“");
    QTest::mouseClick(clone, Qt::LeftButton);
    // Needs the exact final text, so progress or error messages in the row don't count as success.
    if (!testenv::waitUntil([&] { return rowStatus(projectName) == "Geklont."; }, kWaitMs))
        return shownInstead("„Geklont.“", rowStatus(projectName));
    return {};
}

}  // namespace e2e
