// Text from the service is shown as the text it is: never read as markup, never a reason for
// the window to grow.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include "base/worker.h"
#include "session/tokenstore.h"
#include "ui/mainwindow.h"
#include "uitest.h"

using testsupport::Response;

namespace {

std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

class HostileTextTest : public uitest::ScreenTest {};

TEST_F(HostileTextTest, OutsideTextIsPlainAndKeepsTheWindowItsSize) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    const QStringList hostile = {
        QStringLiteral("<u>mia</u>"),
        QStringLiteral(R"(<img src="\\attacker.invalid\share\x.png">)"),
        QStringLiteral("abc\u202Egnp.exe\u202C\u2066x\u2069"),
        QString(10000, QLatin1Char('w')),
    };
    for (const QString& s : hostile) {
        SCOPED_TRACE(s.left(40).toStdString());
        ASSERT_FALSE(session::SaveToken("tok"));
        server.on("GET", "/api/v1/account",
                  Response{200, json({{"account", QJsonObject{{"handle", s}}}})});
        const QJsonObject project{{"id", 1}, {"name", s}, {"slug", "demo"}, {"git_url", s}};
        server.on("GET", "/api/v1/projects",
                  Response{200, json({{"projects", QJsonArray{project}}})});
        auto main = ui::NewMainWindow(prefs.get(), services);
        main->show();
        auto* account = uitest::label(main.get(), "accountLabel");
        ASSERT_TRUE(testenv::waitUntil([&] {
            return account->text() == "Angemeldet als " + s &&
                   !main->findChildren<QLabel*>("projectName").isEmpty();
        }));
        // The service's error message in the projects' status line, too.
        server.on("GET", "/api/v1/projects",
                  Response{503, json({{"error", QJsonObject{{"code", "x"}, {"message", s}}}})});
        uitest::button(main.get(), "Aktualisieren")->click();
        auto* status = uitest::label(main.get(), "projectsStatus");
        ASSERT_TRUE(testenv::waitUntil(
            [&] { return status->text() == "Projekte konnten nicht geladen werden: " + s; }));
        QCoreApplication::processEvents();

        EXPECT_EQ(uitest::label(main.get(), "projectName")->text(), s);
        EXPECT_EQ(uitest::label(main.get(), "projectUrl")->text(), s);
        for (QLabel* l : main->findChildren<QLabel*>()) {
            if (l->text().contains(s)) {
                EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
            }
        }
        EXPECT_EQ(main->size(), QSize(760, 520));
        main.reset();
        base::waitForWorkers(std::chrono::seconds(30));
    }
}

}  // namespace
