#pragma once

#include "model/job.h"

namespace model {

// "Klonen": one transfer into the project's folder; a failed or cancelled clone leaves no folder.
class CloneJob : public Job {
  public:
    CloneJob(JobHost& host, RecordPtr record) : Job(host, std::move(record), Operation::Clone) {}

  protected:
    void run() override;
};

}  // namespace model
