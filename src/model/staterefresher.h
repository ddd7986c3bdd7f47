#pragma once

#include <deque>
#include <functional>
#include <set>

#include "model/jobhost.h"
#include "model/project.h"

namespace model {

// State refreshes running at once, and how long each one's fetch may take.
inline constexpr int kStateRefreshes = 4;
inline constexpr std::chrono::seconds kStateFetchLimit{60};

// The reads of a working copy outside a job: where it stands (a fetch into
// refs/remotes/origin/*, bounded, then the local reading, at most kStateRefreshes at once) and
// the conflicted files the conflict assistant shows. A read holds the folder like a job does.
class StateRefresher {
  public:
    // take: holds the record's folder for a read (false: another record holds it);
    // ended: a read of the record has ended and its folder is to be released.
    StateRefresher(JobHost& host, std::function<bool(const RecordPtr&)> take,
                   std::function<void(const RecordPtr&)> ended);

    // Queues a refresh unless one is queued or running for the record. The caller has checked
    // that the record has a working copy of its own.
    void queue(const RecordPtr& record);
    // A queued refresh that has not started is dropped (a job's own end refreshes instead).
    void dequeue(const RecordPtr& record);
    // Reads the conflicted files into the record, unless it is read already.
    void readConflicts(const RecordPtr& record);
    // A refresh is queued or running, or the conflicted files are being read.
    bool reading(const ProjectRecord& record) const;
    bool refreshing(const ProjectRecord& record) const;
    // Forgets every queued refresh and the running ones' results (a sign-out).
    void clear();

  private:
    void startQueued();

    JobHost& host_;
    std::function<bool(const RecordPtr&)> take_;
    std::function<void(const RecordPtr&)> ended_;
    std::deque<RecordPtr> queue_;
    std::set<const ProjectRecord*> refreshing_;
    std::set<const ProjectRecord*> readingConflicts_;
    int running_ = 0;
    int generation_ = 0;
};

}  // namespace model
