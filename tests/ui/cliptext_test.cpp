/*
 * Checks that a long status text is cut to its first line, an ellipsis and its last nineteen
 * lines, and that the line counting left-out projects uses the singular for one.
 */
#include "ui/cliptext.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QString numbered(int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i) lines << QStringLiteral("Zeile %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

TEST(ClipStatus, KeepsTheStepAndTheLastNineteenLines) {
    EXPECT_EQ(ui::clipStatus(QString()), QString());
    EXPECT_EQ(ui::clipStatus(QStringLiteral("Synchronisiert.")), QStringLiteral("Synchronisiert."));
    // Twenty lines are the first plus the last nineteen, so nothing is cut.
    EXPECT_EQ(ui::clipStatus(numbered(20)), numbered(20));

    // With 21 lines only "Zeile 2" goes and the ellipsis takes its place, so the count stays 21.
    const QStringList clipped = ui::clipStatus(numbered(21)).split(QLatin1Char('\n'));
    ASSERT_EQ(clipped.size(), 21);
    EXPECT_EQ(clipped.first(), QStringLiteral("Zeile 1"));
    EXPECT_EQ(clipped.at(1), QStringLiteral("…"));
    EXPECT_EQ(clipped.at(2), QStringLiteral("Zeile 3"));
    EXPECT_EQ(clipped.last(), QStringLiteral("Zeile 21"));

    const QStringList long_ = ui::clipStatus(numbered(100000)).split(QLatin1Char('\n'));
    ASSERT_EQ(long_.size(), 21);
    EXPECT_EQ(long_.first(), QStringLiteral("Zeile 1"));
    // The last nineteen of 100000 lines start at 100000 - 19 + 1 = 99982.
    EXPECT_EQ(long_.at(2), QStringLiteral("Zeile 99982"));
    EXPECT_EQ(long_.last(), QStringLiteral("Zeile 100000"));
}

TEST(MoreProjects, CountsTheProjectsLeftOut) {
    EXPECT_EQ(ui::moreProjectsLine(1), QStringLiteral("… und 1 weiteres Projekt"));
    EXPECT_EQ(ui::moreProjectsLine(2), QStringLiteral("… und 2 weitere Projekte"));
    EXPECT_EQ(ui::moreProjectsLine(4000), QStringLiteral("… und 4000 weitere Projekte"));
}

}  // namespace
