// The project list's rules without widgets: which requests start a job, what a reload keeps,
// and one writer per folder across a sign-out and the next sign-in. A loopback service, a
// private keyring and real git.
#include <QSettings>
#include <filesystem>

#include "../gitclone/gitfixture.h"
#include "base/worker.h"
#include "model/projectlist.h"
#include "session/tokenstore.h"
#include "support/httpserver.h"

namespace model {
namespace {

using testsupport::Response;

// Runs a real Session and ProjectList against the loopback server, with the root folder and
// settings under the fixture's own path. A test sets the reply with serveProjects, fetches it with
// reload and waits with idle until the first row is at rest. The resets and changed members
// collect the list's signals for comparison.
class ListRules : public gittest::Repos {
  protected:
    void SetUp() override {
        // The set-up clears and saves a token in the keyring, so it must not run against the one
        // in daily use.
        if (!qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING")) {
            GTEST_SKIP() << "needs scripts/with-test-keyring";
        }
        Repos::SetUp();
        prefs = std::make_unique<QSettings>(QString::fromStdString(path("preferences.ini")),
                                            QSettings::IniFormat);
        prefs->setValue("root_dir", QString::fromStdString(path("root")));
        std::filesystem::create_directories(path("root"));
        server.on("GET", "/api/v1/account", Response{200, R"({"account":{"handle":"mia"}})"});
        serveProjects({"Demo"});
        // Both calls return false on success. The token and the server's replies must be in place
        // before the session starts, as the first list is fetched from them.
        ASSERT_FALSE(session::ClearToken());
        ASSERT_FALSE(session::SaveToken("tok"));
        session = std::make_unique<Session>(server.baseUrl(), nullptr);
        list = std::make_unique<ProjectList>(session.get(), prefs.get());
        QObject::connect(list.get(), &ProjectList::reset, [this] { ++resets; });
        QObject::connect(list.get(), &ProjectList::recordChanged,
                         [this](const QString& key) { changed.push_back(key.toStdString()); });
        session->start(std::chrono::seconds(5));
        ASSERT_TRUE(testenv::waitUntil([&] { return list->rowCount() == 1; }));
    }
    // The list holds a plain pointer to the session and so goes first. Waiting for the workers
    // keeps them from running into the next test, and the last call delivers events they left
    // behind. After a skipped set-up both pointers are null and the resets do nothing.
    void TearDown() override {
        list.reset();
        session.reset();
        base::waitForWorkers(std::chrono::seconds(30));
        QCoreApplication::processEvents();
    }
    // One project, slug "demo", per name given (the same id each time).
    void serveProjects(const std::vector<std::string>& names) {
        // The position gives id and slug: {"Demo neu", "Zwei"} becomes id 1 with "demo" and id 2
        // with "demo1". Names go into the JSON unescaped, so they must hold no quote or backslash.
        std::string body = R"({"projects":[)";
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) body += ',';
            body += R"({"id":)" + std::to_string(i + 1) + R"(,"name":")" + names[i] +
                    R"(","slug":"demo)" + (i ? std::to_string(i) : "") + R"(","git_url":")" + url_ +
                    R"("})";
        }
        server.on("GET", "/api/v1/projects", Response{200, body + "]}"});
    }
    // Needs a first row; after a sign-out there is none until the next list has arrived.
    std::string key() const { return list->at(0)->key; }
    std::string folder() { return path("root/demo"); }
    // Counts on the list being in Loading when its reload returns; otherwise the wait would end at
    // once on the old rows.
    void reload() {
        list->reload();
        ASSERT_TRUE(
            testenv::waitUntil([&] { return list->status().kind != ListStatus::Kind::Loading; }));
    }
    // Waits for the job and for the read of the git state, as either may still use the folder. The
    // test of at(0) comes first because key() reads that row.
    void idle() {
        ASSERT_TRUE(testenv::waitUntil([&] {
            return list->at(0) && list->at(0)->running() == Operation::None &&
                   !list->refreshing(key());
        }));
    }
    // The end of the job alone does not show success, hence the look at the outcome. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void cloned() {
        list->clone(key());
        idle();
        ASSERT_EQ(list->at(0)->outcome, Outcome::Cloned);
    }

    testsupport::HttpServer server;
    std::unique_ptr<QSettings> prefs;
    std::unique_ptr<Session> session;
    std::unique_ptr<ProjectList> list;
    int resets = 0;
    std::vector<std::string> changed;
};

// Each row names the operation that runs right after the request. None means the request was
// turned down; Sync in the rows with a running job is that earlier job, still in place.
TEST_F(ListRules, WhichRequestStartsAJob) {
    enum Request { Clone, Sync, Resolve, ReadConflicts };
    struct Case {
        const char* name;
        bool clonedFirst;
        bool jobRunning;  // a synchronisation waits for its commit message
        Request request;
        Operation expected;
    };
    const std::vector<Case> cases = {
        {"clone without a folder", false, false, Clone, Operation::Clone},
        {"synchronise without a folder", false, false, Sync, Operation::None},
        {"a conflict step without a folder", false, false, Resolve, Operation::None},
        {"clone with a folder", true, false, Clone, Operation::None},
        {"synchronise with a folder", true, false, Sync, Operation::Sync},
        {"a conflict step with a folder", true, false, Resolve, Operation::Resolve},
        {"clone while a job runs", true, true, Clone, Operation::Sync},
        {"synchronise while a job runs", true, true, Sync, Operation::Sync},
        {"a conflict step while a job runs", true, true, Resolve, Operation::Sync},
        {"the conflicted files while a job runs", true, true, ReadConflicts, Operation::Sync},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a working copy: the clone of the case before is deleted, then
        // the list is reloaded to take note of it.
        std::filesystem::remove_all(folder());
        reload();
        idle();
        if (c.clonedFirst) cloned();
        if (c.jobRunning) {
            // The new file gives the synchronisation something to commit, so it stops at the
            // question for a message and stays running for as long as the case needs.
            writeFile(folder(), "neu.txt", "neu\n");
            bool asked = false;
            const auto conn = QObject::connect(list.get(), &ProjectList::commitMessageNeeded,
                                               [&] { asked = true; });
            list->synchronise(key());
            ASSERT_TRUE(testenv::waitUntil([&] { return asked; }));
            // The handler writes to a local of this block, so it must be gone before the block
            // ends.
            QObject::disconnect(conn);
        }
        switch (c.request) {
            case Clone:
                list->clone(key());
                break;
            case Sync:
                list->synchronise(key());
                break;
            case Resolve:
                list->abortMerge(key());
                break;
            case ReadConflicts:
                list->readConflicts(key());
                break;
        }
        // Read without waiting: an accepted request must show as running as soon as the call
        // returns.
        EXPECT_EQ(list->at(0)->running(), c.expected);
        // A synchronisation waiting for its commit message ends by the dialog's answer.
        list->provideCommit(key(), {}, false);
        // Sent in each case, whether or not something runs, so that a started clone or merge step
        // ends too. Waiting for idle keeps it out of the folder that the next case deletes.
        list->cancel(key());
        idle();
        EXPECT_FALSE(list->jobsRunning());
    }
}

// The rows build on each other and must keep their order: "Demo neu" is a change in the second row
// but not in the third. A project that comes or goes resets the list once, a new name is only
// signalled for its record, and the record object stays the same throughout.
TEST_F(ListRules, AReloadMergesInPlace) {
    cloned();
    const ProjectRecord* record = list->at(0);
    struct Case {
        const char* name;
        std::vector<std::string> names;
        bool sameRecord;
        int resets;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing changed", {"Demo"}, true, 0, false},
        {"the name changed", {"Demo neu"}, true, 0, true},
        {"a project came", {"Demo neu", "Zwei"}, true, 1, false},
        {"it went again", {"Demo neu"}, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveProjects(c.names);
        resets = 0;
        changed.clear();
        reload();
        ASSERT_EQ(list->rowCount(), static_cast<int>(c.names.size()));
        EXPECT_EQ(list->at(0) == record, c.sameRecord);
        EXPECT_EQ(list->at(0)->project.Name, c.names[0]);
        EXPECT_EQ(resets, c.resets);
        EXPECT_EQ(std::count(changed.begin(), changed.end(), key()) > 0, c.changed);
        // Lets reads begun by the reload finish, so that their signals do not count for the next
        // case.
        idle();
    }
}

TEST_F(ListRules, OneWriterPerFolderAcrossSignOutAndSignIn) {
    cloned();
    // Kept as a number, since the record leaves the list at the sign-out.
    const RecordSerial first = list->at(0)->serial;
    // Staging a text file takes long: the commit is a step that writes, and finishes first.
    git(folder(), {"config", "filter.slow.clean", "sleep 3; cat"});
    // Attributes in .git/info apply without a file in the working tree, which would itself be a
    // change to commit. The filter passes the text on unaltered after three seconds.
    writeFile(folder(), ".git/info/attributes", "*.txt filter=slow\n");
    writeFile(folder(), "neu.txt", "neu\n");
    bool asked = false;
    QObject::connect(list.get(), &ProjectList::commitMessageNeeded, [&] { asked = true; });
    list->synchronise(key());
    ASSERT_TRUE(testenv::waitUntil([&] { return asked; }));
    list->provideCommit(key(), {"neu", {"neu.txt"}, {}, {}}, true);
    // Git creates index.lock while it writes the index, so the file shows that the slow staging
    // has begun.
    ASSERT_TRUE(
        testenv::waitUntil([&] { return std::filesystem::exists(folder() + "/.git/index.lock"); }));

    // Sign-out, and the next sign-in, while the old record's commit still runs.
    server.on("POST", "/api/v1/device/code",
              Response{201, R"({"device_code":"d","user_code":"C","verify_url":"https://)"
                            R"(example.test/d","expires_in":60,"interval":1})"});
    // The first poll already succeeds, which keeps the sign-in short enough to finish while the
    // filter still sleeps.
    server.on("POST", "/api/v1/device/token", Response{200, R"({"status":"ok","token":"tok"})"});
    session->signOut();
    ASSERT_TRUE(testenv::waitUntil([&] { return session->state() == Session::State::SignedOut; }));
    // The row goes at once, but the job is still counted until its commit is through.
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_TRUE(list->jobsRunning());
    session->signIn();
    ASSERT_TRUE(testenv::waitUntil([&] { return list->rowCount() == 1; }));
    // Had the commit ended by now, the folder would be free and the checks below would test
    // nothing.
    ASSERT_TRUE(list->jobsRunning()) << "the commit ended before the next sign-in";
    const ProjectRecord* next = list->at(0);
    EXPECT_NE(next->serial, first);
    EXPECT_EQ(next->folder, folder());
    // The folder is the old record's until its job ends: no read, no job of the new one.
    EXPECT_FALSE(list->refreshing(key()));
    list->synchronise(key());
    EXPECT_EQ(next->running(), Operation::None);
    EXPECT_FALSE(list->refreshing(key()));

    // idle() would not do here: it looks only at the first row, and the old record's job no longer
    // has one.
    ASSERT_TRUE(testenv::waitUntil([&] { return !list->jobsRunning(); }));
    EXPECT_FALSE(std::filesystem::exists(folder() + "/.git/index.lock"));
    // Then the new row reads where the working copy stands.
    ASSERT_TRUE(testenv::waitUntil([&] { return list->at(0)->gitState.has_value(); }));
    idle();
    // The same request that was turned down above now starts, which shows that the old job's end
    // freed the folder.
    list->synchronise(key());
    EXPECT_EQ(list->at(0)->running(), Operation::Sync);
}

}  // namespace
}  // namespace model
