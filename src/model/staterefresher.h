#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/fetchrule.h"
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
    // A read has ended: its folder and the record that held it are to be released; record is
    // null when the record is gone by then.
    using Ended =
        std::function<void(const RecordPtr& record, const std::string& folder, RecordSerial owner)>;
    // take: holds the record's folder for a read (false: another record holds it).
    // now: the time a fetch is judged by (fetchrule.h).
    StateRefresher(JobHost& host, std::function<bool(const RecordPtr&)> take, Ended ended,
                   Now now = Clock::now);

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
    // The hand-over of a worker's result, on the UI thread while this refresher exists. Workers
    // carry copies and a weak hold on the record, never the refresher or the record itself.
    struct Read {
        std::weak_ptr<ProjectRecord> record;
        RecordSerial key;  // the folder's holder
        std::string folder;
    };
    // fetchedAt: when the read's fetch began, if it fetched and the fetch succeeded.
    void refreshed(const Read& read, int generation, std::optional<gitclone::State> state,
                   bool locked, std::optional<Clock::time_point> fetchedAt);
    void conflictsRead(const Read& read,
                       std::optional<std::vector<gitclone::ConflictedFile>> files);

    JobHost& host_;
    // Lives and dies with this object: a worker's result finds it gone and is dropped.
    std::shared_ptr<StateRefresher*> alive_ = std::make_shared<StateRefresher*>(this);
    std::function<bool(const RecordPtr&)> take_;
    Ended ended_;
    Now now_;
    std::deque<RecordPtr> queue_;
    std::set<RecordSerial> refreshing_;
    std::set<RecordSerial> readingConflicts_;
    int running_ = 0;
    int generation_ = 0;
};

}  // namespace model
