#include "uitest.h"

#include <QVBoxLayout>

#include "base/worker.h"
#include "session/session.h"

namespace uitest {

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

QString drawnText(const QAbstractButton* b) {
    // A single "&" marks the shortcut letter and is not drawn; "&&" is drawn as "&".
    const QString set = b->text();
    QString drawn;
    for (qsizetype i = 0; i < set.size(); ++i) {
        if (set[i] == u'&' && ++i == set.size()) break;
        drawn += set[i];
    }
    return drawn;
}

QPushButton* button(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (drawnText(b) == text) return b;
    }
    return nullptr;
}

QLabel* label(QWidget* w, const char* objectName) {
    return w->findChild<QLabel*>(QString::fromLatin1(objectName));
}

void ScreenTest::SetUp() {
    prefs = std::make_unique<QSettings>(path("preferences.ini"), QSettings::IniFormat);
    services.apiBaseURL = server.baseUrl();
    services.open = [m = openedMutex, o = opened, fails = openFails](const std::string& target) {
        std::lock_guard<std::mutex> g(*m);
        o->push_back(target);
        return *fails ? base::Error::make("kein Browser") : base::Error();
    };
    services.chooseFolder = [chosen = chosenFolder](QWidget*) { return *chosen; };
    window = std::make_unique<QWidget>();
    new QVBoxLayout(window.get());
    if (qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING")) session::ClearToken();
}

void ScreenTest::TearDown() {
    window.reset();
    // Let workers of this test finish before the next one changes the keyring or PATH.
    base::waitForWorkers(std::chrono::seconds(30));
    QCoreApplication::processEvents();
}

bool ScreenTest::needKeyring() {
    return qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING");
}

std::vector<std::string> ScreenTest::openedTargets() {
    std::lock_guard<std::mutex> g(*openedMutex);
    return *opened;
}

}  // namespace uitest
