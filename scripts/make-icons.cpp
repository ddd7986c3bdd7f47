// Scales the square artwork down to the sizes the app draws it at and writes them as PNG files,
// and writes the Windows program icon holding the sizes Explorer, Start, the taskbar and "Apps"
// ask for, so Windows never scales a large image down itself.
// The sizes drawn before the window's first frame (the logo, the icon up to 64 px) are also
// written ready to draw (.argb: premultiplied ARGB32 pixels, little-endian, row after row), so
// the program shows them without decoding a PNG.
// Usage: make-icons <artwork.png> <folder> <program.ico>
// Smooth scaling in Qt averages the covered source pixels, so even 16 px stays clean; PNG at
// the highest compression keeps the committed files small.
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

QImage scaled(const QImage& artwork, int side) {
    return artwork.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0);  // for PNG: the strongest compression
    writer.write(image);
    return bytes;
}

QByteArray argb(const QImage& image) {
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) out << quint32(line[x]);
    }
    return bytes;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// An icon image as Windows draws small sizes best: an uncompressed 32-bit bottom-up DIB
// (height doubled for the mask) followed by the 1-bit AND mask, all zero since alpha decides.
QByteArray dib(const QImage& image) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const int side = image.width();
    const int maskStride = ((side + 31) / 32) * 4;
    out << quint32(40) << qint32(side) << qint32(side * 2) << quint16(1) << quint16(32)
        << quint32(0) << quint32(side * side * 4 + maskStride * side) << qint32(0) << qint32(0)
        << quint32(0) << quint32(0);
    for (int y = side - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            out << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
                << quint8(qAlpha(line[x]));
        }
    }
    bytes.append(QByteArray(maskStride * side, '\0'));
    return bytes;
}

// ICONDIR, one ICONDIRENTRY per image (0 stands for 256), then the images in that order.
QByteArray ico(const std::vector<std::pair<int, QByteArray>>& images) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    quint32 offset = 6 + 16 * quint32(images.size());
    for (const auto& [side, data] : images) {
        out << quint8(side >= 256 ? 0 : side) << quint8(side >= 256 ? 0 : side) << quint8(0)
            << quint8(0) << quint16(1) << quint16(32) << quint32(data.size()) << offset;
        offset += quint32(data.size());
    }
    for (const auto& image : images) {
        bytes.append(image.second);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make-icons <artwork.png> <folder> <program.ico>\n");
        return 2;
    }
    QImage artwork(QString::fromLocal8Bit(argv[1]));
    if (artwork.isNull() || artwork.width() != artwork.height()) {
        std::fprintf(stderr, "%s: not a square image\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // The header logo is drawn at 36 px; four times that serves dense screens.
    const QImage logo = scaled(artwork, 144);
    bool ok = write(out.filePath(QStringLiteral("logo-144.argb")), argb(logo));
    // The window icon: the sizes desktops and Windows ask for, 16 px (title bar) to 256 px.
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon = scaled(artwork, side);
        ok = write(out.filePath(QStringLiteral("appicon-%1.png").arg(side)), png(icon)) && ok;
        if (side <= 64)
            ok = write(out.filePath(QStringLiteral("appicon-%1.argb").arg(side)), argb(icon)) && ok;
    }
    // The program icon: the small sizes at 100 %, 125 %, 150 % and 200 % scaling as DIBs, the
    // large one PNG-compressed (the same bytes as appicon-256.png).
    std::vector<std::pair<int, QByteArray>> images;
    for (int side : {16, 20, 24, 32, 40, 48, 64}) {
        images.emplace_back(side, dib(scaled(artwork, side)));
    }
    images.emplace_back(256, png(scaled(artwork, 256)));
    ok = write(QString::fromLocal8Bit(argv[3]), ico(images)) && ok;
    return ok ? 0 : 1;
}
