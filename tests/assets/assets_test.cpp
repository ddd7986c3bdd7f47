#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "assets/assets.h"

namespace {

// The image plug-ins this process has loaded (Linux; empty elsewhere).
QStringList loadedImagePlugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            found << QString::fromUtf8(line.mid(line.indexOf('/')));
    }
    return found;
}

// Runs first: the logo and every icon size are decoded without loading a single image plug-in.
TEST(Assets, LogoIsFourTimesItsShownSizeAndReadWithoutImagePlugins) {
    const QImage logo = assets::LogoImage();
    EXPECT_EQ(logo.size(), QSize(144, 144));
    EXPECT_TRUE(logo.hasAlphaChannel());
    const QIcon icon = assets::AppIcon();
    for (const QSize& s : icon.availableSizes()) EXPECT_FALSE(icon.pixmap(s).isNull());
    EXPECT_EQ(loadedImagePlugins().join(u'\n').toStdString(), "");
    EXPECT_TRUE(assets::DecodePng("not a picture").isNull());
}

// The pictures the first frame shows are stored ready to draw: the same pixels as the PNG
// files of those sizes (which the Linux package installs as the desktop's icons), read where
// they lie in the program.
TEST(Assets, StoredPicturesAreTheirPngsReadyToDraw) {
    for (int side : {16, 24, 32, 48, 64}) {
        const QImage stored =
            assets::StoredImage(QStringLiteral(":/appicon-%1.argb").arg(side), side);
        QFile png(QStringLiteral(":/appicon-%1.png").arg(side));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        const QImage decoded =
            assets::DecodePng(png.readAll()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(stored, decoded) << side;
    }
    const QImage logo = assets::LogoImage();
    EXPECT_EQ(logo.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(logo.size(), QSize(144, 144));
    // A picture of another size than asked for, or none, is no picture.
    EXPECT_TRUE(assets::StoredImage(QStringLiteral(":/appicon-16.argb"), 17).isNull());
    EXPECT_TRUE(assets::StoredImage(QStringLiteral(":/none.argb"), 16).isNull());
}

TEST(Assets, AppIconOffersItsSizesAndServesAnyAskedFor) {
    const QIcon icon = assets::AppIcon();
    EXPECT_EQ(
        icon.availableSizes(),
        (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    // Each offered size comes from an image of that size.
    for (const QSize& s : icon.availableSizes()) EXPECT_EQ(icon.pixmap(s).size(), s);
    // asked for → delivered: sizes between two images (the larger one scaled
    // down), beyond the largest (never scaled up), and a non-square area.
    const std::vector<std::pair<QSize, QSize>> cases = {
        {{20, 20}, {20, 20}},
        {{100, 100}, {100, 100}},
        {{512, 512}, {256, 256}},
        {{40, 32}, {32, 32}},
    };
    for (const auto& [asked, expected] : cases) {
        const QPixmap p = icon.pixmap(asked);
        EXPECT_EQ(p.size(), expected) << asked.width() << "x" << asked.height();
        EXPECT_EQ(icon.actualSize(asked), expected) << asked.width() << "x" << asked.height();
    }
    // A dense screen gets the pixels for its scale.
    const QPixmap dense = icon.pixmap(QSize(32, 32), 2.0);
    EXPECT_EQ(dense.size(), QSize(64, 64));
    EXPECT_EQ(dense.devicePixelRatio(), 2.0);

    // The window's icon at start offers the small sizes only, and still serves a large one.
    const QIcon small = assets::AppIcon(64);
    EXPECT_EQ(small.availableSizes(),
              (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
    EXPECT_EQ(small.pixmap(QSize(256, 256)).size(), QSize(256, 256));
}

}  // namespace
