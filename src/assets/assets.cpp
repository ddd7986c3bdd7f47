#include "assets/assets.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace assets {

const Resource& Logo() {
    static const Resource r = [] {
        const QString name = QStringLiteral("logo-144.png");
        QFile f(QStringLiteral(":/") + name);
        f.open(QIODevice::ReadOnly);
        return Resource{name, f.readAll()};
    }();
    return r;
}

QImage LogoImage() {
    return DecodePng(Logo().content);
}

QImage DecodePng(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Without this, Qt asks every installed plug-in whether it reads "png" before its own reader.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace assets
