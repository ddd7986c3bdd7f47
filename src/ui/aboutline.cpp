/*
 * Builds the label with the version and the licences link, and finds the folder the link opens. An
 * empty string from licensesFolder makes newAboutLine show plain text instead of a link. The click
 * handler holds its own copies of the callback and the path, so it does not refer to the arguments
 * after the call.
 */
#include "ui/aboutline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "tidewillow_version.h"

namespace ui {

QString licensesFolder() {
#ifdef Q_OS_WIN
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("licenses"));
#else
    const QString folder = QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TW_DOC_FROM_PROGRAM)));
#endif
    return QFileInfo(folder).isDir() ? QDir::toNativeSeparators(folder) : QString();
}

QLabel* newAboutLine(const Services& services, const QString& folder) {
    const QString prefix = QStringLiteral("tidewillow " TIDEWILLOW_VERSION " · ");
    // Created without a parent, so the caller has to give it one or delete it.
    auto* line = new QLabel;
    line->setObjectName(QStringLiteral("aboutLine"));
    if (folder.isEmpty()) {
        line->setTextFormat(Qt::PlainText);
        line->setText(prefix + QStringLiteral("Lizenzen"));
        return line;
    }
    // Our own text only; the link target is not put into the markup but kept in the handler.
    line->setTextFormat(Qt::RichText);
    line->setText(prefix.toHtmlEscaped() + QStringLiteral("<a href=\"licenses\">Lizenzen</a>"));
    line->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    line->setAccessibleName(prefix + QStringLiteral("Lizenzen"));
    // With the label as context object, the connection ends when the label is destroyed.
    QObject::connect(line, &QLabel::linkActivated, line, [open = services.open, folder] {
        // With no callback set, a click does nothing.
        if (open) open(folder.toStdString());
    });
    return line;
}

}  // namespace ui
