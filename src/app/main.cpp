#include <QApplication>

#include "app/smokereport.h"
#include "assets/assets.h"
#include "base/appid.h"
#include "base/worker.h"
#include "buildconfig.h"
#include "config/config.h"
#include "ui/mainwindow.h"

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("tidewillow"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(base::AppID));
    QApplication app(argc, argv);
    QApplication::setWindowIcon(assets::AppIcon());

    QSettings* prefs = config::OpenPreferences(&app);
    auto window = ui::NewMainWindow(prefs, ui::defaultServices(TIDEWILLOW_API_BASE_URL));

    window->show();
    // Start-up check for unattended builds: --smoke-report <file>
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--smoke-report"));
        at > 0 && at + 1 < args.size()) {
        app::scheduleSmokeReport(window.get(), args.at(at + 1));
    }
    const int rc = app.exec();
    // The window is gone; blocking work is cancelled and must end while the application object
    // still exists (only a hanging version query, bounded at 10 s, can make this wait).
    base::shutdownWorkers(std::chrono::seconds(15));
    return rc;
}
