// The job registry's rules: which record a key finds, and what a job's end takes away.
#include <gtest/gtest.h>

#include "model/jobregistry.h"
#include "testhost.h"

namespace model {
namespace {

// A job that is registered and never started: the registry only keeps it.
class Idle : public Job {
  public:
    Idle(JobHost& host, RecordPtr record) : Job(host, std::move(record), Operation::Sync) {}

  protected:
    void run() override {}
};

RecordPtr record(const std::string& key) {
    auto r = std::make_shared<ProjectRecord>();
    r->key = key;
    return r;
}

TEST(JobRegistry, Rules) {
    TestHost host;
    struct Case {
        const char* name;
        // Steps on two records of the same key, "a" (the old one) and "b": add a, add b, end a,
        // end b, forget (a sign-out).
        std::vector<std::string> steps;
        const char* found;  // the record the key finds afterwards: "a", "b" or ""
        size_t jobs;
    };
    const std::vector<Case> cases = {
        {"a running record is found", {"add a"}, "a", 1},
        {"its end takes it out", {"add a", "end a"}, "", 0},
        {"a sign-out forgets the record, not its job", {"add a", "forget"}, "", 1},
        {"after a sign-in the new record of the key is found",
         {"add a", "forget", "add b"},
         "b",
         2},
        {"the old one's end leaves the new one running",
         {"add a", "forget", "add b", "end a"},
         "b",
         1},
        {"both ended", {"add a", "forget", "add b", "end a", "end b"}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobRegistry registry;
        const RecordPtr a = record("1\n/root/demo");
        const RecordPtr b = record("1\n/root/demo");
        for (const auto& step : c.steps) {
            const RecordPtr& r = step.back() == 'a' ? a : b;
            if (step.starts_with("add")) {
                const auto job = std::make_shared<Idle>(host, r);
                registry.add(r, job);
                EXPECT_EQ(r->job, job);
            } else if (step.starts_with("end")) {
                const auto job = r->job;
                EXPECT_EQ(registry.remove(r), job);
                EXPECT_FALSE(r->job);
            } else {
                registry.forgetSession();
            }
        }
        const RecordPtr expected = c.found == std::string("a")   ? a
                                   : c.found == std::string("b") ? b
                                                                 : nullptr;
        EXPECT_EQ(registry.find("1\n/root/demo"), expected);
        EXPECT_EQ(registry.jobs().size(), c.jobs);
        EXPECT_EQ(registry.empty(), c.jobs == 0);
        // As the list does when it goes: a job still registered lets go of its record.
        for (const auto& job : registry.jobs()) job->abandon();
    }
}

}  // namespace
}  // namespace model
