/*
 * Runs one clone on a worker with values captured beforehand, so the worker never touches the job;
 * the result is posted back and finishes it there.
 */
#include "model/clonejob.h"

namespace model {

void CloneJob::run() {
    base::startWorker([post = postTo<CloneJob>(), ctx = context_, url = record_->project.GitURL,
                       folder = record_->folder, login = host_.gitLogin(),
                       progress = progressReporter()] {
        // The limit hangs under the job's context, so ending that ends the clone too.
        const auto transfer = base::Context::withTimeout(ctx, gitclone::kTransferLimit);
        base::Error err = runHealed(transfer, *login, Transfer::Read, [&](const auto& creds) {
            return gitclone::Clone(transfer, url, folder, creds, progress);
        });
        post([err](CloneJob& job) {
            job.finish(err ? Outcome::CloneFailed : Outcome::Cloned, err);
        });
    });
}

}  // namespace model
