#include "model/jobregistry.h"

#include <algorithm>

namespace model {

void JobRegistry::add(const RecordPtr& record, std::shared_ptr<Job> job) {
    record->job = job;
    running_[record->key] = record;
    jobs_.push_back(std::move(job));
}

std::shared_ptr<Job> JobRegistry::remove(const RecordPtr& record) {
    const std::shared_ptr<Job> job = record->job;
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
    record->job.reset();
    // A record left behind by a sign-out is neither running nor looked at again; a record of
    // the same key may be running by now.
    if (auto it = running_.find(record->key); it != running_.end() && it->second == record) {
        running_.erase(it);
    }
    return job;
}

RecordPtr JobRegistry::find(const std::string& key) const {
    const auto it = running_.find(key);
    return it == running_.end() ? nullptr : it->second;
}

}  // namespace model
