// Scales the square artwork down to the sizes the app draws it at and writes them as PNG files.
// Usage: make-icons <artwork.png> <folder>
// Smooth scaling in Qt averages the covered source pixels, so even 16 px stays clean; PNG at
// the highest compression keeps the committed files small.
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <cstdio>

namespace {

bool write(const QImage& artwork, int side, const QString& path) {
    const QImage scaled = artwork.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    QImageWriter writer(path, "png");
    writer.setQuality(0);  // for PNG: the strongest compression
    if (!writer.write(scaled)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icons <artwork.png> <folder>\n");
        return 2;
    }
    QImage artwork(QString::fromLocal8Bit(argv[1]));
    if (artwork.isNull() || artwork.width() != artwork.height()) {
        std::fprintf(stderr, "%s: not a square image\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // The header logo is drawn at 36 px; four times that serves dense screens.
    bool ok = write(artwork, 144, out.filePath(QStringLiteral("logo-144.png")));
    // The window icon: the sizes desktops and Windows ask for, 16 px (title bar) to 256 px.
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        ok = write(artwork, side, out.filePath(QStringLiteral("appicon-%1.png").arg(side))) && ok;
    }
    return ok ? 0 : 1;
}
