#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/job.h"

namespace model {

// One step of the conflict assistant (one file, aborting or finishing the merge), or the way
// out of a held upload (taking the commits back). It runs in a
// worker under its own deadline and no cancel, since it is never cut off half-way; then the
// conflicted files are read again. A step that needs the user's word first ends with a question
// and changes nothing.
class ConflictStep : public Job {
  public:
    struct Result {
        Outcome outcome;
        base::Error error = {};
        Question question = Question::None;
        std::vector<std::string> paths = {};
    };
    // ctx: the step's deadline under the session's context; folder: the project's.
    using Fn = std::function<Result(const base::Context& ctx, const std::string& folder)>;

    ConflictStep(JobHost& host, RecordPtr record, Fn step)
        : Job(host, std::move(record), Operation::Resolve), step_(std::move(step)) {}

    static Fn resolveFile(const std::string& path, Resolution choice, bool confirmed);
    static Fn abortMerge(bool confirmed);
    // Commits the resolved merge (when one is still in progress) and pushes.
    static Fn finishMerge(const std::string& url, GitLoginPtr login, const base::Context& session,
                          bool confirmed, std::vector<std::string> approved);
    // Takes the commits not online yet back into the working copy while HEAD is still `head`.
    static Fn takeBack(const std::string& head);

  protected:
    void run() override;

  private:
    Fn step_;
};

}  // namespace model
