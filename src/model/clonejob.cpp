#include "model/clonejob.h"

namespace model {

void CloneJob::run() {
    base::startWorker([post = postTo<CloneJob>(), ctx = context_, url = record_->project.GitURL,
                       folder = record_->folder, credentials = host_.credentials(),
                       progress = progressReporter()] {
        const auto transfer = base::Context::withTimeout(ctx, gitclone::kTransferLimit);
        base::Error err = gitclone::Clone(transfer, url, folder, credentials, progress);
        post([err](CloneJob& job) {
            job.finish(err ? Outcome::CloneFailed : Outcome::Cloned, err);
        });
    });
}

}  // namespace model
