#include "assets/assets.h"

#include <QFile>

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

}  // namespace assets
