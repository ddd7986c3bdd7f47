// assets: the images built into the program (the logo, the window icons).
// Named as the files are in a project of this kind: the artwork's assets.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

// The images compiled into the program.
namespace assets {

struct Resource {
    QString name;
    QByteArray content;
};

// The header logo, "logo-144.png": 144 × 144, four times the size it is drawn at.
const Resource& Logo();

// The header logo, decoded.
QImage LogoImage();

// A PNG image read by Qt's own PNG reader. Qt otherwise loads and asks every image plug-in
// (gif, ico, jpeg with its library) before it, even when the format is named.
QImage DecodePng(const QByteArray& bytes);

// The window and application icon: PNG images of 16 to 256 px, each decoded only when a size
// near it is asked for. Only the sizes up to `largestOffered` are offered (availableSizes): on
// X11 the window hands every offered size to the X server when it is shown, and the two large
// ones are nine tenths of those pixels. Any size asked for is served either way.
inline constexpr int kLargestIcon = 256;
QIcon AppIcon(int largestOffered = kLargestIcon);

}  // namespace assets
