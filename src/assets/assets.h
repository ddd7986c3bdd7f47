#pragma once

#include <QByteArray>
#include <QString>

// The artwork compiled into the program.
namespace assets {

struct Resource {
    QString name;
    QByteArray content;
};

// The header logo, "icon.png" (1024 × 1024).
const Resource& Logo();
// The application icon, "Icon-512.png" (512 × 512).
const Resource& AppIcon();

}  // namespace assets
