#include "assets/assets.h"

#include <QBuffer>
#include <QImageReader>
#include <QResource>

namespace assets {

QImage LogoImage() {
    return StoredImage(QStringLiteral(":/logo-144.argb"), 144);
}

QImage StoredImage(const QString& resource, int side) {
    // The files hold little-endian words; every platform the program is built for is one.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const QResource stored(resource);
    const qint64 bytes = qint64(side) * side * 4;
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression ||
        stored.size() != bytes) {
        return {};
    }
    return QImage(stored.data(), side, side, side * 4, QImage::Format_ARGB32_Premultiplied);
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
