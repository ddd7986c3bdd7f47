// The state refresher's rules against real working copies: what a read finds, who holds the
// folder meanwhile, and what a sign-out leaves held.
#include <filesystem>
#include <fstream>

#include "../gitclone/gitfixture.h"
#include "model/folderholders.h"
#include "model/staterefresher.h"
#include "testhost.h"

namespace model {
namespace {

// The list's side of the refresher: the folder holders and a log of the reads that ended.
struct Reads {
    struct Ended {
        RecordPtr record;
        std::string folder;
        RecordSerial owner;
    };
    std::vector<Ended> ended;
    FolderHolders folders;
};

class StateRefresh : public gittest::Repos {
  protected:
    RecordPtr record(const std::string& folder) {
        auto r = std::make_shared<ProjectRecord>();
        r->key = "1\n" + folder;
        r->folder = folder;
        r->project.GitURL = url_;
        r->state = ProjectState::Cloned;
        return r;
    }
    void waitForReads(size_t n) {
        ASSERT_TRUE(testenv::waitUntil([&] { return reads.ended.size() >= n; }));
    }

    Reads reads;
    TestHost host;
    StateRefresher refresher{
        host, [this](const RecordPtr& r) { return reads.folders.take(r->folder, r->serial); },
        [this](const RecordPtr& r, const std::string& folder, RecordSerial owner) {
            reads.folders.release(folder, owner);
            reads.ended.push_back({r, folder, owner});
        }};
};

TEST_F(StateRefresh, WhatAReadFinds) {
    struct Case {
        const char* name;
        std::function<void(const std::string& wc)> prepare;
        int localChanges;
        int incoming;
        bool staleLock;
    };
    const std::vector<Case> cases = {
        {"a fresh clone", [](const std::string&) {}, 0, 0, false},
        {"a file changed here", [](const std::string& wc) { writeFile(wc, "neu.txt", "x\n"); }, 1,
         0, false},
        {"a commit online is fetched first",
         [this](const std::string&) {
             const std::string other = path("other");
             if (!std::filesystem::exists(other)) git({}, {"clone", "-q", url_, other});
             commitFile(other, "dort.txt", "dort\n");
             git(other, {"push", "-q", "origin", "HEAD:main"});
         },
         0, 1, false},
        {"a lock left by someone else",
         [](const std::string& wc) { std::ofstream(wc + "/.git/index.lock").put('x'); }, 0, 0,
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wc = cloned("wc" + std::to_string(n++));
        c.prepare(wc);
        const RecordPtr r = record(wc);
        reads.ended.clear();
        refresher.queue(r);
        EXPECT_TRUE(refresher.refreshing(*r));
        EXPECT_TRUE(reads.folders.heldByOther(wc, r->serial + 1000));
        waitForReads(1);
        EXPECT_FALSE(refresher.reading(*r));
        EXPECT_FALSE(reads.folders.heldByOther(wc, 0));
        EXPECT_EQ(reads.ended[0].record, r);
        EXPECT_EQ(reads.ended[0].owner, r->serial);
        ASSERT_TRUE(r->gitState);
        EXPECT_EQ(r->gitState->localChanges, c.localChanges);
        EXPECT_EQ(r->gitState->incoming, c.incoming);
        EXPECT_TRUE(r->gitState->onlineKnown);
        EXPECT_EQ(r->staleLock, c.staleLock);
    }
}

TEST_F(StateRefresh, AFolderHeldByAnotherRecordIsNotRead) {
    const std::string wc = cloned("wc");
    const RecordPtr r = record(wc);
    ASSERT_TRUE(reads.folders.take(wc, r->serial + 1000));
    refresher.queue(r);
    EXPECT_FALSE(refresher.reading(*r));
    refresher.readConflicts(r);
    EXPECT_FALSE(refresher.reading(*r));
    QCoreApplication::processEvents();
    EXPECT_TRUE(reads.ended.empty());
    EXPECT_FALSE(r->gitState);
}

TEST_F(StateRefresh, OneReadPerRecordAndAtMostFourAtOnce) {
    std::vector<RecordPtr> records;
    for (int i = 0; i < kStateRefreshes + 2; ++i) {
        records.push_back(record(cloned("wc" + std::to_string(i))));
        refresher.queue(records.back());
        refresher.queue(records.back());  // queued or running already: no second read
    }
    // The last two wait; one of them is dropped (a job of its own would refresh instead).
    refresher.dequeue(records.back());
    EXPECT_FALSE(refresher.reading(*records.back()));
    for (int i = 0; i < kStateRefreshes; ++i) {
        EXPECT_TRUE(reads.folders.heldByOther(records[static_cast<size_t>(i)]->folder, 0));
    }
    EXPECT_FALSE(reads.folders.heldByOther(records[kStateRefreshes]->folder, 0));
    waitForReads(kStateRefreshes + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads.ended.size(), static_cast<size_t>(kStateRefreshes + 1));
    EXPECT_FALSE(records.back()->gitState);
    EXPECT_TRUE(records[kStateRefreshes]->gitState);
}

TEST_F(StateRefresh, AReadOfASignedOutRecordKeepsTheFolderFromItsSuccessor) {
    const std::string wc = cloned("wc");
    RecordPtr old = record(wc);
    const RecordSerial oldSerial = old->serial;
    refresher.queue(old);
    refresher.readConflicts(old);
    // Sign-out: the refresher forgets the read, the record goes; its worker still runs.
    refresher.clear();
    old.reset();
    // The next sign-in makes a record of the same project and folder.
    const RecordPtr next = record(wc);
    EXPECT_FALSE(reads.folders.take(wc, next->serial));
    refresher.queue(next);
    EXPECT_FALSE(refresher.reading(*next));
    // Both reads end and hand the folder back without a record.
    waitForReads(2);
    for (const auto& e : reads.ended) {
        EXPECT_FALSE(e.record);
        EXPECT_EQ(e.owner, oldSerial);
        EXPECT_EQ(e.folder, wc);
    }
    refresher.queue(next);
    EXPECT_TRUE(refresher.refreshing(*next));
    waitForReads(3);
    EXPECT_EQ(reads.ended[2].record, next);
    EXPECT_TRUE(next->gitState);
}

}  // namespace
}  // namespace model
