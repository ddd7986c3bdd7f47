#include <cstdio>
#include <cstdlib>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTranslator>

#ifdef Q_OS_WIN
#include <windows.h>

#include <cwchar>
#endif

#include "app/singleinstance.h"
#include "app/smokereport.h"
#include "app/startlog.h"
#include "applog/applog.h"
#include "assets/assets.h"
#include "base/appid.h"
#include "base/searchpath.h"
#include "base/worker.h"
#include "buildconfig.h"
#include "config/config.h"
#include "tidewillow_version.h"
#include "ui/firstframe.h"
#include "ui/mainwindow.h"

namespace {

#ifdef Q_OS_WIN
// An installer that changes PATH announces it with WM_SETTINGCHANGE "Environment" to every
// window: the search path is read anew, so the new tools are found without a restart.
class EnvironmentChangeFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_SETTINGCHANGE && msg->lParam &&
            std::wcscmp(reinterpret_cast<const wchar_t*>(msg->lParam), L"Environment") == 0) {
            base::refreshSearchPath();
        }
        return false;
    }
};
#endif

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("tidewillow"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TIDEWILLOW_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(base::AppID));
    QApplication app(argc, argv);
    // The program speaks German whatever the system's language, Qt's own dialogs and context
    // menus included; the translations are built into the program.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral(":/translations/qtbase_de.qm"))) {
        QCoreApplication::installTranslator(&qtTranslator);
    }
#ifdef Q_OS_WIN
    EnvironmentChangeFilter environmentChanges;
    app.installNativeEventFilter(&environmentChanges);
#endif
    // The sizes up to 64 px with the window; the large ones once it has settled (on X11 every
    // offered size is decoded and sent to the X server when the window is shown).
    QApplication::setWindowIcon(assets::AppIcon(64));

    // Start-up check for unattended builds: --smoke-report <file>. Such a run never hands over
    // to a running program and never takes its place: tests start it beside a developer's app.
    const QStringList args = QCoreApplication::arguments();
    const qsizetype smokeAt = args.indexOf(QStringLiteral("--smoke-report"));
    const bool smoke = smokeAt > 0 && smokeAt + 1 < args.size();
    app::SingleInstance instance(app::instanceName(), app::instanceLockPath());
    if (!smoke && instance.claim() == app::SingleInstance::Role::HandedOver) return 0;

    applog::start(applog::defaultFolder());
    app::logStart(smoke);

    QSettings* prefs = config::OpenPreferences(&app);
    ui::Services services = ui::defaultServices(TIDEWILLOW_API_BASE_URL);
    services.updateFeedURL = TIDEWILLOW_UPDATE_FEED_URL;
    auto window = ui::NewMainWindow(prefs, services);
    instance.setWindow(window.get());

    window->show();
    // Not needed for the window: once it has settled, so a screen reader finds it first.
    ui::whenSettled(window.get(), [] {
        QApplication::setWindowIcon(assets::AppIcon());
        app::logGitVersion();
    });
    if (smoke) app::scheduleSmokeReport(window.get(), args.at(smokeAt + 1));
    const int rc = app.exec();
    // The window is gone; blocking work is cancelled and must end while the application object
    // still exists (only a hanging version query, bounded at 10 s, can make this wait).
    // Installations are not cancelled: winget runs on outside the program.
    base::shutdownWorkers(std::chrono::seconds(15));
    applog::info("end");
    applog::stop();
#ifdef Q_OS_WIN
    // Everything that keeps the user's data has ended, the log is closed and the settings are
    // written: the process ends here, without unloading its libraries. Tearing down Qt's global
    // state beside its own helper threads, or Qt's libraries detaching from them (which ExitProcess
    // and so std::_Exit still do), has been seen to fault or hang at this point, after all work
    // was done.
    prefs->sync();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(rc));
    std::_Exit(rc);
#else
    return rc;
#endif
}
