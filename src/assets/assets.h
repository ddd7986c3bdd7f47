// assets: the images built into the program (the logo, the window icons).
// Named as the files are in a project of this kind: the artwork's assets.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

// The images compiled into the program.
namespace assets {

struct Resource {
    QString name;
    QByteArray content;
};

// The header logo, "logo-144.png": 144 × 144, four times the size it is drawn at.
const Resource& Logo();

// The window and application icon: PNG images of 16 to 256 px, each decoded only when a size
// near it is asked for.
QIcon AppIcon();

}  // namespace assets
