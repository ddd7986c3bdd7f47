#include "assets/assets.h"

#include <QFile>

namespace assets {

namespace {
Resource load(const QString& name) {
    QFile f(QStringLiteral(":/") + name);
    f.open(QIODevice::ReadOnly);
    return {name, f.readAll()};
}
}  // namespace

const Resource& Logo() {
    static const Resource r = load(QStringLiteral("icon.png"));
    return r;
}

const Resource& AppIcon() {
    static const Resource r = load(QStringLiteral("Icon-512.png"));
    return r;
}

}  // namespace assets
