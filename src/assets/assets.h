// assets: the images built into the program (the logo, the window icons).
// Named as the files are in a project of this kind: the artwork's assets.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

// The images compiled into the program.
namespace assets {

// The header logo: 144 × 144, four times the size it is drawn at, ready to draw.
QImage LogoImage();

// A square image stored ready to draw (an uncompressed ".argb" resource made by
// scripts/make-icons: premultiplied ARGB32 pixels, row after row). The image reads the program's
// own bytes, nothing is copied or decoded; null when the resource is missing or of another size.
QImage StoredImage(const QString& resource, int side);

// A PNG image read by Qt's own PNG reader. Qt otherwise loads and asks every image plug-in
// (gif, ico, jpeg with its library) before it, even when the format is named.
QImage DecodePng(const QByteArray& bytes);

// The window and application icon: images of 16 to 256 px, each read only when a size near it
// is asked for; those up to 64 px are stored ready to draw, the large ones as PNG. Only the
// sizes up to `largestOffered` are offered (availableSizes): on X11 the window hands every
// offered size to the X server when it is shown, and the two large ones are nine tenths of
// those pixels. Any size asked for is served either way.
inline constexpr int kLargestIcon = 256;
QIcon AppIcon(int largestOffered = kLargestIcon);

}  // namespace assets
