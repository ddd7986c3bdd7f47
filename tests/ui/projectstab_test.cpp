#include <QVBoxLayout>

#include "session/session.h"
#include "ui/tabs.h"
#include "uitest.h"

using testsupport::Response;

namespace {

const char* kTwoProjects =
    R"({"projects":[{"id":1,"name":"Erstes","slug":"erstes","git_url":"https://git.example.test/a.git"},
                    {"id":2,"name":"Zweites","slug":"zweites","git_url":"https://git.example.test/b.git"}]})";

class ProjectsTabTest : public uitest::ScreenTest {
  protected:
    QWidget* tab = nullptr;
    void build() {
        prefs->setValue("root_dir", path("projekte"));
        tab = ui::newProjectsTab(prefs.get(), window.get(), services);
        tab->setParent(window.get());
        window->layout()->addWidget(tab);
        window->show();
    }
    QString status() { return uitest::label(tab, "projectsStatus")->text(); }
    QStringList rowNames() {
        QStringList out;
        for (auto* l : tab->findChildren<QLabel*>("projectName")) out << l->text();
        return out;
    }
};

TEST_F(ProjectsTabTest, WithoutTokenShowsHintAndAsksNothing) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    build();
    EXPECT_EQ(status(), "Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.");
    uitest::button(tab, "Aktualisieren")->click();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProjectsTabTest, ListsProjectsAndKeepsThemWhenALaterLoadFails) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok"));
    server.on("GET", "/api/v1/account", Response{200, R"({"account":{"handle":"lena"}})"});
    server.on("GET", "/api/v1/projects", Response{200, kTwoProjects});
    build();
    EXPECT_EQ(status(), "Lade Projekte…");
    TW_ASSERT_EVENTUALLY(status() == "2 Projekt(e).");
    EXPECT_EQ(rowNames(), (QStringList{"Erstes", "Zweites"}));
    for (const auto& r : server.requests()) EXPECT_EQ(r.header("Authorization"), "Bearer tok");

    server.on("GET", "/api/v1/projects",
              Response{401, R"({"error":{"code":"unauthorized","message":"Token ungültig"}})"});
    uitest::button(tab, "Aktualisieren")->click();
    TW_ASSERT_EVENTUALLY(status() == "Projekte konnten nicht geladen werden: Token ungültig");
    EXPECT_EQ(rowNames(), (QStringList{"Erstes", "Zweites"}));

    ASSERT_FALSE(session::ClearToken());
    uitest::button(tab, "Aktualisieren")->click();
    EXPECT_EQ(status(), "Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.");
    TW_EXPECT_EVENTUALLY(rowNames().isEmpty());
}

TEST_F(ProjectsTabTest, AccountFailureAddsTheGitLabHint) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok"));
    server.on("GET", "/api/v1/account", Response{500, R"({"error":{"code":"oops"}})"});
    server.on("GET", "/api/v1/projects", Response{200, kTwoProjects});
    build();
    TW_ASSERT_EVENTUALLY(rowNames().size() == 2);
    EXPECT_EQ(status(),
              "2 Projekt(e). Hinweis: GitLab-Zugangsdaten konnten nicht geladen werden "
              "(tidewillow-API-Fehler (500): oops), Klonen/Synchronisieren könnten nach "
              "Zugangsdaten fragen.");
}

TEST_F(ProjectsTabTest, NoProjectsSaysSoWithoutTheHint) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok"));
    server.on("GET", "/api/v1/account", Response{500});
    server.on("GET", "/api/v1/projects", Response{200, R"({"projects":[]})"});
    build();
    TW_EXPECT_EVENTUALLY(status() ==
                         "Noch keine Projekte. Lege eines auf der tidewillow-Website an.");
}

}  // namespace
