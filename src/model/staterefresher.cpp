#include "model/staterefresher.h"

#include <algorithm>
#include <filesystem>

#include "gitclone/status.h"

namespace model {

namespace {

bool indexLocked(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::exists(
        std::filesystem::path(std::u8string(folder.begin(), folder.end())) / ".git" / "index.lock",
        ec);
}

}  // namespace

StateRefresher::StateRefresher(JobHost& host, std::function<bool(const RecordPtr&)> take,
                               std::function<void(const RecordPtr&)> ended)
    : host_(host), take_(std::move(take)), ended_(std::move(ended)) {}

bool StateRefresher::refreshing(const ProjectRecord& record) const {
    return refreshing_.contains(&record);
}

bool StateRefresher::reading(const ProjectRecord& record) const {
    return refreshing(record) || readingConflicts_.contains(&record);
}

void StateRefresher::queue(const RecordPtr& record) {
    if (refreshing(*record)) return;
    refreshing_.insert(record.get());
    queue_.push_back(record);
    startQueued();
}

void StateRefresher::dequeue(const RecordPtr& record) {
    if (auto it = std::find(queue_.begin(), queue_.end(), record); it != queue_.end()) {
        queue_.erase(it);
        refreshing_.erase(record.get());
    }
}

void StateRefresher::clear() {
    for (const auto& record : queue_) refreshing_.erase(record.get());
    queue_.clear();
    running_ = 0;
    ++generation_;
}

void StateRefresher::startQueued() {
    while (running_ < kStateRefreshes && !queue_.empty()) {
        RecordPtr record = queue_.front();
        queue_.pop_front();
        if (!take_(record)) {
            refreshing_.erase(record.get());
            continue;
        }
        ++running_;
        const bool fetch = record->refreshFetch && !record->project.GitURL.empty();
        record->refreshFetch = true;
        base::startWorker([post = host_.uiPost(), this, record, generation = generation_,
                           folder = record->folder, url = record->project.GitURL,
                           credentials = host_.credentials(), limit = host_.stepLimit(),
                           session = host_.sessionContext(), fetch] {
            // Only refs/remotes/origin/* move: nothing is merged here. Not after the app's own
            // synchronisation, which has just fetched.
            bool online = true;
            if (fetch) {
                const auto ctx = base::Context::withTimeout(session, kStateFetchLimit);
                online = !gitclone::Fetch(ctx, folder, url, credentials);
            }
            const auto step = base::Context::withTimeout(session, limit);
            auto state = gitclone::ReadState(step, folder);
            std::optional<gitclone::State> read;
            if (state.ok()) {
                read = state.value();
                if (!online) read->onlineKnown = false;
            }
            // No git of ours runs here now: a lock left is someone else's.
            const bool locked = indexLocked(folder);
            // The list (and this refresher, which it owns) exists when the closure runs.
            post([this, record, generation, read, locked] {
                refreshing_.erase(record.get());
                if (read) record->gitState = read;
                record->staleLock = locked;
                if (generation == generation_) --running_;
                ended_(record);
                if (generation == generation_) startQueued();
            });
        });
    }
}

void StateRefresher::readConflicts(const RecordPtr& record) {
    if (readingConflicts_.contains(record.get()) || !take_(record)) return;
    readingConflicts_.insert(record.get());
    base::startWorker([post = host_.uiPost(), this, record, folder = record->folder,
                       limit = host_.stepLimit(), session = host_.sessionContext()] {
        const auto step = base::Context::withTimeout(session, limit);
        auto files = gitclone::ConflictedFiles(step, folder);
        std::optional<std::vector<gitclone::ConflictedFile>> read;
        if (files.ok()) read = std::move(files).value();
        post([this, record, read = std::move(read)] {
            readingConflicts_.erase(record.get());
            // A step started meanwhile reads the files itself.
            if (read && !record->job) record->conflicts = read;
            ended_(record);
        });
    });
}

}  // namespace model
