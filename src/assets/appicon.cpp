#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>

#include "assets/assets.h"

namespace assets {

namespace {

constexpr std::array kSides = {16, 24, 32, 48, 64, 128, 256};
static_assert(kSides.back() == kLargestIcon);

// Qt's own file-based icon decodes every file when it is added; a platform asks for one or two
// sizes (Windows: title bar and task bar), so this one decodes a file when its size is asked for.
// Every mode and state shows the same picture: the icon is only used for windows.
class SizedIconEngine : public QIconEngine {
  public:
    explicit SizedIconEngine(int largestOffered) : largestOffered_(largestOffered) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        // Never scaled up: a larger area gets the largest image.
        const int side = std::min({size.width(), size.height(), kSides.back()});
        if (side <= 0) return {};
        const int fit = bestSide(side);
        QPixmap& cached = cache_[indexOf(fit)];
        if (cached.isNull()) cached = QPixmap::fromImage(read(fit));
        if (fit == side || cached.isNull()) return cached;
        return cached.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPixmap p = pixmap(rect.size(), mode, state);
        QRect target(QPoint(0, 0), p.size());
        target.moveCenter(rect.center());
        painter->drawPixmap(target, p);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), kSides.back()});
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int s : kSides) {
            if (s <= largestOffered_) sizes.append(QSize(s, s));
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new SizedIconEngine(*this); }
    QString key() const override { return QStringLiteral("tidewillow-sized"); }

  private:
    static QImage read(int side) {
        QImage stored = StoredImage(QStringLiteral(":/appicon-%1.argb").arg(side), side);
        if (!stored.isNull()) return stored;
        QFile file(QStringLiteral(":/appicon-%1.png").arg(side));
        return file.open(QIODevice::ReadOnly) ? DecodePng(file.readAll()) : QImage();
    }

    // The smallest image at least `side` large (scaled down, not up), else the largest.
    static int bestSide(int side) {
        for (int s : kSides) {
            if (s >= side) return s;
        }
        return kSides.back();
    }
    static size_t indexOf(int side) {
        return static_cast<size_t>(std::find(kSides.begin(), kSides.end(), side) - kSides.begin());
    }

    int largestOffered_;
    std::array<QPixmap, kSides.size()> cache_;
};

}  // namespace

QIcon AppIcon(int largestOffered) {
    return QIcon(new SizedIconEngine(largestOffered));
}

}  // namespace assets
