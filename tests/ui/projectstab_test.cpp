/*
 * Drives the projects tab through its buttons and reads back what it shows, while a local server
 * answers for the service. Apart from the case without a token, the tests save a token, register
 * the account and project answers and then call build(), since the tab loads by itself once the
 * session is there. Loading and row building finish later on the event loop, so the tests poll for
 * their results. The status line is filled before the rows are complete, so a full set of rows is
 * the later signal of the two.
 */
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "model/projectlist.h"
#include "session/tokenstore.h"
#include "ui/tabs.h"
#include "uitest.h"

using testsupport::Response;

namespace {

// The order matters: tests compare the rows shown with the order of this array.
const char* kTwoProjects =
    R"({"projects":[{"id":1,"name":"Erstes","slug":"erstes","git_url":"https://git.example.test/a.git"},
                    {"id":2,"name":"Zweites","slug":"zweites","git_url":"https://git.example.test/b.git"}]})";

class ProjectsTabTest : public uitest::ScreenTest {
  protected:
    // Null until build() runs; status() and rowNames() search below it, so they may not be called
    // earlier.
    QWidget* tab = nullptr;
    // Call this last in a test's setup: the root folder must be stored, and the answers
    // registered, before the tab appears and starts to load.
    void build() {
        prefs->setValue("root_dir", path("projekte"));
        tab = showProjectsTab();
    }
    QString status() { return uitest::label(tab, "projectsStatus")->text(); }
    // Top to bottom, as shown.
    QStringList rowNames() {
        // findChildren returns labels in object order, which need not match the screen once a
        // reload has moved a row, so the names are sorted by height: "Zwei" at y 80 and "Drei neu"
        // at y 40 give "Drei neu", "Zwei".
        std::vector<std::pair<int, QString>> rows;
        for (auto* l : tab->findChildren<QLabel*>("projectName")) {
            // A label's own y is relative to its row and would be much the same in each, hence the
            // mapping to the tab. Hidden labels are left out.
            if (l->isVisibleTo(tab)) rows.emplace_back(l->mapTo(tab, QPoint()).y(), l->text());
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList out;
        for (const auto& r : rows) out << r.second;
        return out;
    }
};

TEST_F(ProjectsTabTest, WithoutTokenShowsHintAndAsksNothing) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    build();
    TW_ASSERT_EVENTUALLY(status() ==
                         "Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.");
    // Refreshing by hand without a token must stay as silent as the first showing; the request
    // check below covers both.
    uitest::button(tab, "Aktualisieren")->click();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProjectsTabTest, ListsProjectsAndKeepsThemWhenALaterLoadFails) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    // SaveToken yields something false on success. The token has to be stored before build() for
    // the session to find it.
    ASSERT_FALSE(session::SaveToken("tok"));
    server.on("GET", "/api/v1/account", Response{200, R"({"account":{"handle":"lena"}})"});
    server.on("GET", "/api/v1/projects", Response{200, kTwoProjects});
    build();
    // The list waits for the session and then loads by itself.
    EXPECT_EQ(status(), "Lade Projekte…");
    TW_ASSERT_EVENTUALLY(status() == "2 Projekt(e).");
    // The rows are built in batches behind the status line.
    TW_ASSERT_EVENTUALLY(rowNames() == (QStringList{"Erstes", "Zweites"}));
    for (const auto& r : server.requests()) EXPECT_EQ(r.header("Authorization"), "Bearer tok");

    // Replaces the list answer for the next load. The service's own message, not the status code,
    // is what the status line must quote.
    server.on("GET", "/api/v1/projects",
              Response{503, R"({"error":{"code":"busy","message":"Später noch einmal"}})"});
    uitest::button(tab, "Aktualisieren")->click();
    TW_ASSERT_EVENTUALLY(status() == "Projekte konnten nicht geladen werden: Später noch einmal");
    // A failed reload must not cost the user the rows already loaded.
    EXPECT_EQ(rowNames(), (QStringList{"Erstes", "Zweites"}));

    // Signing out: the rows go at once.
    session->signOut();
    TW_ASSERT_EVENTUALLY(status() ==
                         "Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.");
    TW_EXPECT_EVENTUALLY(rowNames().isEmpty());
}

TEST_F(ProjectsTabTest, RefusedTokenKeepsTheErrorAndEndsTheSession) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok"));
    server.on("GET", "/api/v1/account", Response{200, R"({"account":{"handle":"lena"}})"});
    // The first load gets the list, the reload gets the 401, so the token is refused while rows
    // are on screen.
    server.onSequence(
        "GET", "/api/v1/projects",
        {Response{200, kTwoProjects},
         Response{401, R"({"error":{"code":"unauthorized","message":"Token ungültig"}})"}});
    build();
    TW_ASSERT_EVENTUALLY(rowNames().size() == 2);
    uitest::button(tab, "Aktualisieren")->click();
    TW_ASSERT_EVENTUALLY(session->state() == model::Session::State::SignedOut);
    EXPECT_EQ(session->ending(), model::Session::Ending::Expired);
    // Unlike signing out by hand, an expired session leaves the reason in the status line instead
    // of the sign-in hint.
    EXPECT_EQ(status(), "Projekte konnten nicht geladen werden: Token ungültig");
    TW_EXPECT_EVENTUALLY(rowNames().isEmpty());
    // The refused token must leave the keyring too, or the next start would try it again.
    TW_EXPECT_EVENTUALLY(!session::LoadToken().found);
}

TEST_F(ProjectsTabTest, ListBeyondTheCapShowsTheRest) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok"));
    std::string body = R"({"projects":[)";
    // Three more than the cap: with a cap of 1000 the ids run from 0 to 1002, the status counts
    // 1003, the last row shown is P999 and the closing line speaks of 3 more.
    for (int i = 0; i < model::kMaxProjectRows + 3; ++i) {
        if (i) body += ',';
        body += R"({"id":)" + std::to_string(i) + R"(,"name":"P)" + std::to_string(i) +
                R"(","slug":"p)" + std::to_string(i) + R"(","git_url":"https://g.test/x.git"})";
    }
    body += "]}";
    server.on("GET", "/api/v1/account", Response{200, R"({"account":{"handle":"lena"}})"});
    server.on("GET", "/api/v1/projects", Response{200, body});
    build();
    TW_ASSERT_EVENTUALLY(rowNames().size() == model::kMaxProjectRows);
    EXPECT_EQ(status(), "1003 Projekt(e).");
    auto* more = uitest::label(tab, "moreProjects");
    EXPECT_TRUE(more->isVisibleTo(tab));
    EXPECT_EQ(more->text(), "… und 3 weitere Projekte");

    // The rows come a batch at a time, in the list's order, and once the last is in, no blank
    // room for rows still to come is left above the closing line.
    const QStringList names = rowNames();
    EXPECT_EQ(names.front(), "P0");
    EXPECT_EQ(names.back(), "P999");
    QLabel* lastName = nullptr;
    for (auto* l : tab->findChildren<QLabel*>("projectName")) {
        if (l->text() == "P999") lastName = l;
    }
    ASSERT_TRUE(lastName);
    // The name label sits directly in its row widget, so its parent's bottom edge is where the row
    // ends.
    QWidget* lastRow = lastName->parentWidget();
    QWidget* list = more->parentWidget();
    // Distance from the last row's bottom edge to the top of the closing line, both in the list's
    // coordinates: a row ending at 5000 and a line starting at 5012 give 12. A negative value
    // would mean they overlap.
    const auto gap = [&] {
        return more->mapTo(list, QPoint()).y() -
               lastRow->mapTo(list, QPoint(0, lastRow->height())).y();
    };
    // Polled because the layout may settle after the last row is in; the bound of 40 pixels leaves
    // room for normal spacing but not for a blank row area.
    TW_EXPECT_EVENTUALLY(gap() >= 0 && gap() < 40);
}

// A reload merges in place: a project that stays keeps its row widget (renamed or not), new
// ones join where the service lists them, gone ones leave; a moved project is shown in order.
TEST_F(ProjectsTabTest, AReloadKeepsTheRowsOfProjectsThatStay) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok"));
    server.on("GET", "/api/v1/account", Response{200, R"({"account":{"handle":"lena"}})"});
    const auto project = [](int id, const char* name) {
        return R"({"id":)" + std::to_string(id) + R"(,"name":")" + name + R"(","slug":"p)" +
               std::to_string(id) + R"(","git_url":"https://g.test/x.git"})";
    };
    // Sets the answer for the next load; nothing changes on screen until build() or reload()
    // fetches it.
    const auto serve = [&](std::vector<std::string> projects) {
        std::string body = R"({"projects":[)";
        for (size_t i = 0; i < projects.size(); ++i) body += (i ? "," : "") + projects[i];
        server.on("GET", "/api/v1/projects", Response{200, body + "]}"});
    };
    // Returns the row widget itself, so that comparing pointers across reloads tells a kept row
    // from a rebuilt one with the same name.
    const auto rowOf = [&](const QString& name) -> QWidget* {
        for (auto* l : tab->findChildren<QLabel*>("projectName")) {
            if (l->text() == name && l->isVisibleTo(tab)) return l->parentWidget();
        }
        return nullptr;
    };
    // Waits for the load to end, not for the rows, so callers still poll rowNames() afterwards.
    const auto reload = [&] {
        uitest::button(tab, "Aktualisieren")->click();
        TW_ASSERT_EVENTUALLY(projects->status().kind != model::ListStatus::Kind::Loading);
    };
    serve({project(1, "Eins"), project(2, "Zwei"), project(3, "Drei")});
    build();
    TW_ASSERT_EVENTUALLY(rowNames() == (QStringList{"Eins", "Zwei", "Drei"}));
    QWidget* zwei = rowOf("Zwei");
    QWidget* drei = rowOf("Drei");

    // One reload with all three cases: id 1 leaves, id 4 joins between two that stay, and id 3
    // keeps its id under a new name.
    serve({project(2, "Zwei"), project(4, "Vier"), project(3, "Drei neu")});
    reload();
    TW_ASSERT_EVENTUALLY(rowNames() == (QStringList{"Zwei", "Vier", "Drei neu"}));
    EXPECT_EQ(rowOf("Zwei"), zwei);
    EXPECT_EQ(rowOf("Drei neu"), drei);
    // The kept row must also pass the new name on to screen readers, not just to its label.
    EXPECT_EQ(drei->accessibleName(), "Drei neu");

    // The same three projects in another order, so this reload tests moving alone.
    serve({project(3, "Drei neu"), project(2, "Zwei"), project(4, "Vier")});
    reload();
    TW_EXPECT_EVENTUALLY(rowNames() == (QStringList{"Drei neu", "Zwei", "Vier"}));
}

// The account request fails but the list still loads; the failure shows up as a hint behind the
// count. The error has no message, so the hint quotes the status and the code, "(500): oops".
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

// The account fails here as well, but with no project to clone or sync the hint would be
// pointless, so the exact text must come without it.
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
