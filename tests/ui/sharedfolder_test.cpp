// A folder the assistants work in too: operations they left unfinished, the branch they put the
// folder on, and a merge that takes long, through the real window with real git.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <functional>

#include "base/process.h"
#include "gitclone/gitclone.h"
#include "session/tokenstore.h"
#include "ui/branchtext.h"
#include "ui/tabs.h"
#include "uitest.h"

namespace {

class SharedFolderTest : public uitest::ScreenTest {
  protected:
    QString remote;
    QWidget* tab = nullptr;

    void SetUp() override {
        uitest::ScreenTest::SetUp();
        if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
        useTestHome("[advice]\n\tdetachedHead = false\n");
        remote = path("remote.git");
        seedRemote(remote, {"HEAD:main", "HEAD:ki-idee"});
        prefs->setValue("root_dir", path("root"));
        QDir().mkpath(path("root"));
        ASSERT_FALSE(session::SaveToken("tok"));
        server.on("GET", "/api/v1/account",
                  testsupport::Response{200, R"({"account":{"handle":"mia"}})"});
    }

    void commit(const QString& dir, const QString& file, const QByteArray& content) {
        writeFile(dir + "/" + file, content);
        git({"add", "-A"}, dir);
        git({"commit", "-q", "-m", file}, dir);
    }
    // Someone else pushes a commit to branch online.
    void pushOnline(const QString& branch, const QString& file, const QByteArray& content) {
        const QString other = path("other-" + branch);
        if (!QFileInfo::exists(other)) git({"clone", "-q", "-b", branch, remote, other});
        git({"pull", "-q", "--no-rebase"}, other);
        commit(other, file, content);
        git({"push", "-q", "origin", branch}, other);
    }
    QString remoteUrl() const { return "file://" + remote; }
    QString folder(const QString& slug) { return path("root/" + slug); }
    // A working copy the project list takes for the project's own.
    QString cloneAs(const QString& slug) {
        git({"clone", "-q", remoteUrl(), folder(slug)});
        return folder(slug);
    }
    std::string online(const QString& ref) {
        return git({"ls-tree", "--name-only", ref}, remote, true);
    }

    // One project per slug, in that order.
    void build(const QStringList& slugs) {
        std::string body = R"({"projects":[)";
        for (int i = 0; i < slugs.size(); ++i) {
            if (i) body += ',';
            body += R"({"id":)" + std::to_string(i + 1) + R"(,"name":")" + slugs[i].toStdString() +
                    R"(","slug":")" + slugs[i].toStdString() + R"(","git_url":")" +
                    remoteUrl().toStdString() + R"("})";
        }
        body += "]}";
        server.on("GET", "/api/v1/projects", testsupport::Response{200, body});
        tab = showProjectsTab();
        ASSERT_TRUE(testenv::waitUntil([&] { return rowOf(slugs.back()) != nullptr; }));
    }
    QWidget* rowOf(const QString& name) {
        for (auto* w : tab->findChildren<QWidget*>("projectRow")) {
            if (w->isVisibleTo(tab) && w->accessibleName() == name) return w;
        }
        return nullptr;
    }
    static QString status(QWidget* row) { return uitest::label(row, "projectStatus")->text(); }
    static QString stateLine(QWidget* row) {
        QLabel* l = uitest::label(row, "projectState");
        return l && l->isVisibleTo(row) ? l->text() : QString();
    }
    std::string keyOf(int index) { return projects->at(index)->key; }
};

// What the folder's state makes of the row, what a synchronisation does there and what ends up
// online. Operations begun elsewhere and a detached HEAD block it (even when asked for directly,
// past the disabled button) and are never aborted; another branch takes in and pushes only
// itself.
TEST_F(SharedFolderTest, StateDecidesRowTextWhatRunsAndWhatGoesOnline) {
    // An assistant's "git pull --rebase" and a cherry-pick, both stopped at a conflict.
    const QString rebasing = cloneAs("rebase");
    commit(rebasing, "README.md", "von hier\n");
    const QString picking = cloneAs("pick");
    commit(picking, "README.md", "auch von hier\n");
    pushOnline("main", "README.md", "von dort\n");
    git({"pull", "-q", "--rebase"}, rebasing, true);
    git({"fetch", "-q"}, picking);
    git({"cherry-pick", "origin/main"}, picking, true);
    // A branch with an upstream that someone else added to online, and one without.
    const QString tracking = cloneAs("upstream");
    git({"switch", "-q", "ki-idee"}, tracking);
    commit(tracking, "hier.txt", "hier\n");
    pushOnline("ki-idee", "dort.txt", "dort\n");
    const QString fresh = cloneAs("ohne");
    git({"switch", "-q", "-c", "neu"}, fresh);
    commit(fresh, "neu.txt", "neu\n");
    const QString detached = cloneAs("lose");
    git({"checkout", "-q", "--detach"}, detached);
    const std::string mainOnline = git({"rev-parse", "main"}, remote);

    struct Case {
        QString slug;
        QString stateBefore;
        QString statusAfter;
        bool syncEnabled;
        std::function<void()> online;  // checks what is online afterwards
    };
    const auto rebaseKept = [&] {
        // Nothing was aborted: the rebase and its conflict are still there.
        EXPECT_TRUE(QFileInfo::exists(rebasing + "/.git/rebase-merge"));
        EXPECT_EQ(git({"diff", "--name-only", "--diff-filter=U"}, rebasing), "README.md\n");
    };
    const std::vector<Case> cases = {
        {"rebase", "Rebase läuft", ui::underwayText(gitclone::Underway::Rebase), false, rebaseKept},
        {"pick", "Cherry-Pick läuft", ui::underwayText(gitclone::Underway::CherryPick), false,
         [&] { EXPECT_TRUE(QFileInfo::exists(picking + "/.git/CHERRY_PICK_HEAD")); }},
        {"upstream",
         "Branch „ki-idee“ · 1 neue Änderung(en) online · 1 Commit(s) noch nicht hochgeladen",
         "Synchronisiert (Branch „ki-idee“).", true,
         [&] {
             EXPECT_EQ(online("ki-idee"), "README.md\ndort.txt\nhier.txt\n");
             EXPECT_EQ(git({"status", "-sb", "--porcelain"}, tracking),
                       "## ki-idee...origin/ki-idee\n");
         }},
        {"ohne", "Branch „neu“ · Aktuell", "Synchronisiert (Branch „neu“).", true,
         [&] {
             EXPECT_EQ(online("neu"), "README.md\nneu.txt\n");
             EXPECT_EQ(git({"rev-parse", "--abbrev-ref", "neu@{upstream}"}, fresh), "origin/neu\n");
         }},
        {"lose", "Kein Branch (losgelöster HEAD)", ui::detachedText(), false, [] {}},
    };
    QStringList slugs;
    for (const auto& c : cases) slugs << c.slug;
    build(slugs);

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.slug.toStdString());
        QWidget* row = rowOf(c.slug);
        ASSERT_TRUE(row);
        TW_EXPECT_EVENTUALLY(stateLine(row) == c.stateBefore &&
                             !projects->refreshing(keyOf(static_cast<int>(i))));
        EXPECT_EQ(stateLine(row), c.stateBefore);
        auto* sync = uitest::button(row, "Synchronisieren");
        EXPECT_EQ(sync->isEnabled(), c.syncEnabled);
        // The conflict assistant is never offered for someone else's operation.
        EXPECT_FALSE(uitest::button(row, "Konflikt lösen…")->isVisible());
        if (c.syncEnabled) {
            sync->click();
        } else {
            projects->synchronise(keyOf(static_cast<int>(i)));
            projects->requestConflictAssistant(keyOf(static_cast<int>(i)));
        }
        TW_EXPECT_EVENTUALLY(projects->at(static_cast<int>(i))->running() ==
                                 model::Operation::None &&
                             status(row) == c.statusAfter);
        EXPECT_EQ(status(row), c.statusAfter);
        EXPECT_FALSE(window->findChild<QDialog*>("conflictDialog"));
        c.online();
    }
    // The default branch online was never touched by another branch's synchronisation.
    EXPECT_EQ(git({"rev-parse", "main"}, remote), mainOnline);
}

// A merge that still checks out files (a smudge filter that takes its time) runs past the step
// limit that used to end it; the row says it cannot be cancelled meanwhile.
TEST_F(SharedFolderTest, ASlowMergeIsNeitherKilledNorCancelable) {
    const QString seed = path("seed");
    commit(seed, ".gitattributes", "*.bin filter=slow\n");
    git({"push", "-q", "origin", "main"}, seed);
    const QString wc = cloneAs("langsam");
    git({"config", "filter.slow.smudge", "sleep 1; cat"}, wc);
    git({"config", "filter.slow.clean", "cat"}, wc);
    for (const char* f : {"a.bin", "b.bin", "c.bin"}) writeFile(seed + "/" + f, "daten\n");
    git({"add", "-A"}, seed);
    git({"commit", "-q", "-m", "gross"}, seed);
    git({"push", "-q", "origin", "main"}, seed);
    build({"langsam"});
    QWidget* row = rowOf("langsam");
    TW_ASSERT_EVENTUALLY(!projects->refreshing(keyOf(0)) &&
                         uitest::button(row, "Synchronisieren")->isEnabled());
    projects->setStepLimit(std::chrono::milliseconds(1000));

    uitest::button(row, "Synchronisieren")->click();
    TW_ASSERT_EVENTUALLY(projects->at(0)->mustFinish());
    EXPECT_EQ(status(row),
              "Führe die Änderungen von online zusammen… Das lässt sich nicht abbrechen, "
              "solange Git daran arbeitet.");
    EXPECT_FALSE(uitest::button(row, "Abbrechen")->isVisible());
    TW_ASSERT_EVENTUALLY(projects->at(0)->running() == model::Operation::None);
    EXPECT_EQ(status(row), "Synchronisiert.");
    EXPECT_TRUE(QFileInfo::exists(wc + "/c.bin"));
    EXPECT_FALSE(QFileInfo::exists(wc + "/.git/index.lock"));
}

// A reload fetches only a project whose last fetch is stale; offline, the row keeps the online
// state of the last fetch and says its age. The list's clock is moved, nothing sleeps.
TEST_F(SharedFolderTest, AReloadFetchesOnlyStaleProjectsAndSaysTheAge) {
    const QString wc = cloneAs("wetter");
    build({"wetter"});
    QWidget* row = rowOf("wetter");
    TW_ASSERT_EVENTUALLY(!projects->refreshing(keyOf(0)) && stateLine(row).contains("Aktuell"));
    // From here on the list's time moves only when the test moves it.
    auto now = std::make_shared<model::Clock::time_point>(model::Clock::now());
    projects->setClock([now] { return *now; });
    int reads = 0;
    QObject::connect(projects, &model::ProjectList::recordChanged, tab, [&] { ++reads; });
    // A reload waits for the project's state read after it.
    const auto reload = [&] {
        const int before = reads;
        projects->reload();
        TW_ASSERT_EVENTUALLY(reads > before && !projects->refreshing(keyOf(0)));
    };
    const std::string fetched = git({"rev-parse", "origin/main"}, wc);
    pushOnline("main", "neu.txt", "neu\n");

    *now += std::chrono::minutes(4);
    reload();
    EXPECT_EQ(git({"rev-parse", "origin/main"}, wc), fetched);
    EXPECT_EQ(stateLine(row), "Aktuell");

    // Six minutes on, the server out of reach: the fetch fails and the row says how old it is.
    *now += std::chrono::minutes(2);
    ASSERT_TRUE(QDir().rename(remote, remote + ".weg"));
    reload();
    EXPECT_EQ(stateLine(row), "Aktuell · Stand von vor 6 Minuten");

    ASSERT_TRUE(QDir().rename(remote + ".weg", remote));
    reload();
    EXPECT_NE(git({"rev-parse", "origin/main"}, wc), fetched);
    EXPECT_EQ(stateLine(row), "1 neue Änderung(en) online");
}

}  // namespace
