#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/job.h"
#include "model/project.h"

namespace model {

// The one record of what runs where: each job not ended yet, of this session or an ended one,
// and the record of this session it runs for. A reload finds a running record here even when
// it is no longer shown. The record's own `job` is set here and cleared here when the job ends
// (a job abandoned with the list clears it itself).
class JobRegistry {
  public:
    // The job runs for the record from now on.
    void add(const RecordPtr& record, std::shared_ptr<Job> job);
    // The record's job has ended: taken off the record and out of the registry. The job.
    std::shared_ptr<Job> remove(const RecordPtr& record);
    // The record of this session with a job under `key`, or null.
    RecordPtr find(const std::string& key) const;
    bool empty() const { return jobs_.empty(); }
    // Every job not ended yet, as a copy: ending one changes the registry.
    std::vector<std::shared_ptr<Job>> jobs() const { return jobs_; }
    // A sign-out: the running records belong to no session any more; their jobs stay here
    // until they end.
    void forgetSession() { running_.clear(); }

  private:
    std::map<std::string, RecordPtr> running_;
    std::vector<std::shared_ptr<Job>> jobs_;
};

}  // namespace model
