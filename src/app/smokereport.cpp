#include "app/smokereport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSet>
#include <QSslSocket>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include "base/appid.h"
#include "ui/aboutline.h"

namespace app {

namespace {

// A blank or unpainted window has one or two colours; the real one has hundreds.
int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

QJsonObject describe(QWidget* window, const QImage& picture) {
    QJsonObject report;
    report[QStringLiteral("platform")] = QGuiApplication::platformName();
    report[QStringLiteral("style")] = QApplication::style()->name();
    report[QStringLiteral("tls_backend")] = QSslSocket::activeBackend();
    report[QStringLiteral("version")] = QCoreApplication::applicationVersion();
    // One of Qt's own texts: "Abbrechen" once Qt's German translation is loaded.
    report[QStringLiteral("qt_cancel")] = QCoreApplication::translate("QPlatformTheme", "Cancel");
    // What an installation adds: the menu icon in the icon theme (named after the application
    // id) and the documentation folder "Lizenzen" opens.
    report[QStringLiteral("theme_icon")] = QIcon::hasThemeIcon(QString::fromLatin1(base::AppID));
    report[QStringLiteral("licenses_folder")] = ui::licensesFolder();
    report[QStringLiteral("title")] = window->windowTitle();
    report[QStringLiteral("visible")] = window->isVisible();
    report[QStringLiteral("exposed")] =
        window->windowHandle() && window->windowHandle()->isExposed();
    report[QStringLiteral("width")] = window->width();
    report[QStringLiteral("height")] = window->height();
    if (auto* tabs = window->findChild<QTabWidget*>()) {
        QJsonArray titles;
        for (int i = 0; i < tabs->count(); ++i) titles.append(tabs->tabText(i));
        report[QStringLiteral("tabs")] = titles;
        report[QStringLiteral("current_tab")] = tabs->currentIndex();
    }
    QJsonArray labels;
    for (auto* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) labels.append(label->text());
    }
    report[QStringLiteral("visible_labels")] = labels;
    report[QStringLiteral("picture_colours")] = distinctColours(picture);
    return report;
}

void finish(QWidget* window, const QString& path) {
    const QImage picture = window->grab().toImage();
    picture.save(path + QStringLiteral(".png"), "PNG");
    QFile out(path);
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         out.write(QJsonDocument(describe(window, picture)).toJson()) > 0 &&
                         out.flush();
    const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
    QCoreApplication::exit(written && exposed ? 0 : 1);
}

}  // namespace

void scheduleSmokeReport(QWidget* window, const QString& path) {
    // Polls until the window system shows the window, then lets it paint once more.
    auto* poll = new QTimer(window);
    const QDeadlineTimer giveUp(30000);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        const bool exposed = window->windowHandle() && window->windowHandle()->isExposed();
        if (!exposed && !giveUp.hasExpired()) return;
        poll->stop();
        QTimer::singleShot(500, window, [=] { finish(window, path); });
    });
    poll->start(50);
}

}  // namespace app
