// One writer per folder, as a table of take/release sequences.
#include <gtest/gtest.h>

#include "model/folderholders.h"

namespace model {
namespace {

// One call and the result it must return. Take gives true when the owner gets the hold,
// HeldByOther when somebody else has the folder. Release gives true only when it frees the folder,
// so false can mean a refused release or one of several holds given back.
struct Step {
    enum { Take, Release, HeldByOther } op;
    std::string folder;
    RecordSerial owner;
    bool expected;
};

// The steps run in order on the same holders, so each expected value rests on the steps before it.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Holds are counted per folder and owner. When owner 1 takes "a" twice, the first release returns
// false and owner 2 is still refused; the second returns true and owner 2 gets the folder.
TEST(FolderHolders, Rules) {
    const std::vector<Case> cases = {
        {"a free folder is taken and freed by its last release",
         {{Step::Take, "a", 1, true},
          {Step::HeldByOther, "a", 2, true},
          {Step::HeldByOther, "a", 1, false},
          {Step::Release, "a", 1, true},
          {Step::HeldByOther, "a", 2, false},
          {Step::Take, "a", 2, true}}},
        {"another owner cannot take it, and its take leaves nothing held",
         {{Step::Take, "a", 1, true},
          {Step::Take, "a", 2, false},
          {Step::Release, "a", 2, false},
          {Step::Release, "a", 1, true},
          {Step::HeldByOther, "a", 2, false}}},
        {"the same owner holds it for several runs; free after the last",
         {{Step::Take, "a", 1, true},
          {Step::Take, "a", 1, true},
          {Step::Release, "a", 1, false},
          {Step::Take, "a", 2, false},
          {Step::Release, "a", 1, true},
          {Step::Take, "a", 2, true}}},
        {"folders are held apart",
         {{Step::Take, "a", 1, true},
          {Step::Take, "b", 2, true},
          {Step::HeldByOther, "b", 1, true},
          {Step::Release, "b", 2, true},
          {Step::HeldByOther, "a", 2, true}}},
        {"releasing a free folder or another's hold changes nothing",
         {{Step::Release, "a", 1, false},
          {Step::Take, "a", 1, true},
          {Step::Release, "a", 2, false},
          {Step::Take, "a", 2, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so that no hold is carried into the next.
        FolderHolders holders;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            bool got = false;
            switch (s.op) {
                case Step::Take:
                    got = holders.take(s.folder, s.owner);
                    break;
                case Step::Release:
                    got = holders.release(s.folder, s.owner);
                    break;
                case Step::HeldByOther:
                    got = holders.heldByOther(s.folder, s.owner);
                    break;
            }
            EXPECT_EQ(got, s.expected) << "step " << i;
        }
    }
}

// Owners are told apart by serial and not by key or address: both records here share a key, and
// the allocator may give a new record the address of a freed one.
TEST(FolderHolders, ARecordOfTheSameProjectAndFolderIsAnotherOwner) {
    // After a sign-out and a sign-in the old record may still finish its job in the folder.
    auto old = std::make_shared<ProjectRecord>();
    auto next = std::make_shared<ProjectRecord>();
    old->key = next->key = "1\n/root/demo";
    EXPECT_NE(old->serial, next->serial);
    FolderHolders holders;
    ASSERT_TRUE(holders.take("/root/demo", old->serial));
    // Copied before the record goes, because the hold outlives it and can only be released with
    // this number.
    const RecordSerial gone = old->serial;
    old.reset();
    // A record made where the old one was freed is still another owner.
    auto reused = std::make_shared<ProjectRecord>();
    EXPECT_FALSE(holders.take("/root/demo", next->serial));
    EXPECT_FALSE(holders.take("/root/demo", reused->serial));
    EXPECT_TRUE(holders.release("/root/demo", gone));
    EXPECT_TRUE(holders.take("/root/demo", next->serial));
}

}  // namespace
}  // namespace model
