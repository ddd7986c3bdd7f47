/*
 * Refreshes the state of working copies in background workers and puts the results into their
 * records. A queued record's serial goes into refreshing_ at once and stays there until the
 * refresh is dropped or its result comes back, so a record has one refresh at a time. startQueued
 * moves records from the queue into workers, and refreshed takes each result, frees the slot and
 * starts the next. Conflict reads go straight to a worker, past the queue and its limit, but claim
 * the folder through the same take_ and hand it back through the same ended_.
 */
#include "model/staterefresher.h"

#include <algorithm>
#include <filesystem>

#include "applog/applog.h"
#include "gitclone/refs.h"
#include "gitclone/status.h"
#include "gitclone/upload.h"

namespace model {

StateRefresher::StateRefresher(JobHost& host, std::function<bool(const RecordPtr&)> take,
                               Ended ended, Now now)
    : host_(host), take_(std::move(take)), ended_(std::move(ended)), now_(std::move(now)) {}

bool StateRefresher::refreshing(const ProjectRecord& record) const {
    return refreshing_.contains(record.serial);
}

bool StateRefresher::reading(const ProjectRecord& record) const {
    return refreshing(record) || readingConflicts_.contains(record.serial);
}

void StateRefresher::queue(const RecordPtr& record) {
    if (refreshing(*record)) return;
    // Inserted before startQueued runs, which erases the serial again if the folder cannot be
    // taken.
    refreshing_.insert(record->serial);
    queue_.push_back(record);
    startQueued();
}

void StateRefresher::dequeue(const RecordPtr& record) {
    // A refresh already started is no longer in queue_, so it keeps its serial until its result
    // arrives.
    if (auto it = std::find(queue_.begin(), queue_.end(), record); it != queue_.end()) {
        queue_.erase(it);
        refreshing_.erase(record->serial);
    }
}

void StateRefresher::clear() {
    for (const auto& record : queue_) refreshing_.erase(record->serial);
    queue_.clear();
    // Workers still running keep their serials but no longer count. With four running, four new
    // ones may start at once; the new generation stops the old four from later pulling running_
    // down to -4.
    running_ = 0;
    ++generation_;
}

void StateRefresher::startQueued() {
    while (running_ < kStateRefreshes && !queue_.empty()) {
        RecordPtr record = queue_.front();
        queue_.pop_front();
        // A refused record is dropped without ended_, since no folder was taken, and uses no slot.
        if (!take_(record)) {
            refreshing_.erase(record->serial);
            continue;
        }
        ++running_;
        const Clock::time_point now = now_();
        const bool fetch = !record->project.GitURL.empty() && shouldFetch(record->lastFetch, now);
        base::startWorker([post = host_.uiPost(), alive = std::weak_ptr(alive_),
                           of = Read{record, record->serial, record->folder},
                           generation = generation_, folder = record->folder,
                           url = record->project.GitURL, credentials = host_.credentials(),
                           limit = host_.stepLimit(), session = host_.sessionContext(), fetch, now,
                           fetchedBefore = record->lastFetch.has_value()] {
            // Only refs/remotes/origin/* move: nothing is merged here. Only when the last fetch
            // is stale: a reload right after another costs no network.
            bool online = true;
            // A skipped fetch leaves online true; only a failed one makes it false.
            if (fetch) {
                const auto ctx = base::Context::withTimeout(session, kStateFetchLimit);
                online = !gitclone::Fetch(ctx, folder, url, credentials);
            }
            // Created after the fetch, so a slow fetch does not use up the time for the local
            // steps.
            const auto step = base::Context::withTimeout(session, limit);
            // A commit of "Immer ignorieren" that was cut off before its last step ends here.
            if (base::Error err = gitclone::FinishInterruptedCommit(step, folder)) {
                applog::error("state read: unfinished commit not completed: " +
                              applog::describe(err));
            }
            auto state = gitclone::ReadState(step, folder);
            std::optional<gitclone::State> read;
            if (state.ok()) {
                read = state.value();
                // Offline: the refs of an earlier fetch of this session still say where online
                // stood, with their age; refs of unknown age say nothing.
                if (!online && !fetchedBefore) read->onlineKnown = false;
            }
            // No git of ours runs here now: a lock left is someone else's.
            std::error_code ec;
            // With ec given, a failed check yields false instead of throwing in the worker.
            const bool locked = std::filesystem::exists(gitclone::IndexLockPath(folder), ec);
            // Empty after a skipped or failed fetch, so lastFetch keeps its earlier time.
            const std::optional<Clock::time_point> fetchedAt =
                fetch && online ? std::optional(now) : std::nullopt;
            post([alive, of, generation, read, locked, fetchedAt] {
                if (auto self = alive.lock()) {
                    (*self)->refreshed(of, generation, read, locked, fetchedAt);
                }
            });
        });
    }
}

void StateRefresher::refreshed(const Read& read, int generation,
                               std::optional<gitclone::State> state, bool locked,
                               std::optional<Clock::time_point> fetchedAt) {
    // Erased before ended_ is called, so a callback that queues this record again is not turned
    // away.
    refreshing_.erase(read.key);
    if (generation == generation_) --running_;
    const RecordPtr record = read.record.lock();
    if (record) {
        // A failed read leaves the previous state in place.
        if (state) record->gitState = state;
        record->staleLock = locked;
        if (fetchedAt) record->lastFetch = fetchedAt;
    }
    // Called even when the record is gone: folder and key were copied at the start, so the hold
    // can still be released.
    ended_(record, read.folder, read.key);
    // Comes after ended_, so a folder released there can be taken by the next record in the queue.
    if (generation == generation_) startQueued();
}

void StateRefresher::readConflicts(const RecordPtr& record) {
    // The set is checked first, so a repeated call does not take the folder twice.
    if (readingConflicts_.contains(record->serial) || !take_(record)) return;
    readingConflicts_.insert(record->serial);
    base::startWorker([post = host_.uiPost(), alive = std::weak_ptr(alive_),
                       of = Read{record, record->serial, record->folder}, folder = record->folder,
                       limit = host_.stepLimit(), session = host_.sessionContext()] {
        const auto step = base::Context::withTimeout(session, limit);
        auto files = gitclone::ConflictedFiles(step, folder);
        std::optional<std::vector<gitclone::ConflictedFile>> read;
        if (files.ok()) read = std::move(files).value();
        post([alive, of, read = std::move(read)] {
            if (auto self = alive.lock()) (*self)->conflictsRead(of, read);
        });
    });
}

void StateRefresher::conflictsRead(const Read& read,
                                   std::optional<std::vector<gitclone::ConflictedFile>> files) {
    readingConflicts_.erase(read.key);
    // A failed read keeps the old list, while a successful empty one replaces it.
    const RecordPtr record = read.record.lock();
    // A step started meanwhile reads the files itself.
    if (record && files && !record->job) record->conflicts = files;
    ended_(record, read.folder, read.key);
}

}  // namespace model
