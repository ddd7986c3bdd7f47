#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "assets/assets.h"

namespace {

TEST(Assets, LogoIsFourTimesItsShownSize) {
    QImage logo;
    ASSERT_TRUE(logo.loadFromData(assets::Logo().content, "PNG"));
    EXPECT_EQ(logo.size(), QSize(144, 144));
    EXPECT_TRUE(logo.hasAlphaChannel());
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
}

}  // namespace
