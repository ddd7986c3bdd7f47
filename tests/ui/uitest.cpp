/*
 * Builds the surroundings a screen test runs in and takes them down again. SetUp points the
 * services at the loopback server and replaces the browser and the folder dialog with recorded or
 * preset answers. makeModel then creates the session and project list as children of the window,
 * and showProjectsTab puts the tab on top of them, so SetUp has to come first. The git helpers
 * prepare real repositories in the test's own folder.
 */
#include "uitest.h"

#include <QFile>
#include <QVBoxLayout>

#include "base/process.h"
#include "base/worker.h"
#include "session/tokenstore.h"
#include "ui/tabs.h"

namespace uitest {

// isVisibleTo(w) asks whether a button would show if w were shown, so this also works on a window
// that was never opened.
std::vector<QPushButton*> visibleButtons(QWidget* w) {
    std::vector<QPushButton*> out;
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (b->isVisibleTo(w)) out.push_back(b);
    }
    return out;
}

QStringList texts(const std::vector<QPushButton*>& buttons) {
    QStringList out;
    for (auto* b : buttons) out << b->text();
    return out;
}

void ScreenTest::SetUp() {
    prefs = std::make_unique<QSettings>(path("preferences.ini"), QSettings::IniFormat);
    services.apiBaseURL = server.baseUrl();
    // Captures the shared pointers, not the fixture, so a copy still held by a worker stays valid.
    // The mutex allows calls from other threads.
    services.open = [m = openedMutex, o = opened, fails = openFails](const std::string& target) {
        std::lock_guard<std::mutex> g(*m);
        o->push_back(target);
        return *fails ? base::Error::make("kein Browser") : base::Error();
    };
    services.chooseFolder = [chosen = chosenFolder](QWidget*) { return *chosen; };
    window = std::make_unique<QWidget>();
    new QVBoxLayout(window.get());
    // Only a private keyring is cleared; without one, the token of whoever runs the tests is left
    // alone.
    if (qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING")) session::ClearToken();
}

void ScreenTest::TearDown() {
    // Destroys the session and project list with the window, so both pointers dangle from here on.
    window.reset();
    // Let workers of this test finish before the next one changes the keyring or PATH.
    base::waitForWorkers(std::chrono::seconds(30));
    // Delivers what the finished workers left in the event queue, so it does not run during the
    // next test.
    QCoreApplication::processEvents();
}

void ScreenTest::makeModel(bool start) {
    session = new model::Session(services.apiBaseURL, services.open, window.get());
    projects = new model::ProjectList(session, prefs.get(), window.get());
    if (start) session->start(std::chrono::seconds(5));
}

bool ScreenTest::needKeyring() {
    return qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING");
}

std::vector<std::string> ScreenTest::openedTargets() {
    std::lock_guard<std::mutex> g(*openedMutex);
    return *opened;
}

QWidget* ScreenTest::showProjectsTab() {
    makeModel();
    QWidget* tab = ui::newProjectsTab(projects, prefs.get(), window.get(), services);
    tab->setParent(window.get());
    window->layout()->addWidget(tab);
    window->show();
    return tab;
}

std::string ScreenTest::git(const QStringList& args, const QString& cwd, bool mayFail) {
    base::Command cmd{"git", {}, cwd.toStdString(), {}, {}};
    for (const auto& a : args) cmd.args.push_back(a.toStdString());
    auto out = base::run(base::Context::background(), cmd);
    if (!mayFail) {
        EXPECT_FALSE(out.error) << out.output;
    }
    return out.output;
}

void ScreenTest::writeFile(const QString& file, const QByteArray& content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

void ScreenTest::useTestHome(const QByteArray& extraConfig) {
    QDir().mkpath(path("home"));
    home = std::make_unique<testenv::ScopedEnv>("HOME", path("home").toUtf8());
    writeFile(path("home/.gitconfig"),
              "[user]\n\tname = Test\n\temail = test@example.test\n[init]\n\tdefaultBranch = "
              "main\n" +
                  extraConfig);
}

void ScreenTest::seedRemote(const QString& bare, const QStringList& refs) {
    git({"init", "--bare", "-q", bare});
    const QString seed = path("seed");
    git({"clone", "-q", bare, seed});
    writeFile(seed + "/README.md", "Hallo\n");
    git({"add", "-A"}, seed);
    git({"commit", "-q", "-m", "Anfang"}, seed);
    QStringList push = {"push", "-q", "origin"};
    push << refs;
    git(push, seed);
}

}  // namespace uitest
