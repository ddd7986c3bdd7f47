/*
 * Asks the release feed in a worker whether a newer version exists and emits available if so.
 */
#include "model/updatecheck.h"

#include "applog/applog.h"

namespace model {

UpdateCheck::UpdateCheck(std::string feedURL, std::string current, QObject* parent)
    : QObject(parent), feed_(std::move(feedURL)), current_(std::move(current)) {}

void UpdateCheck::run() {
    if (feed_.empty()) return;
    // The worker carries copies and the guarded hand-over only.
    base::startWorker([feed = feed_, current = current_, post = post_] {
        const auto ctx = base::Context::withTimeout(base::appContext(), updatefeed::kTimeout);
        const httpclient::Client http(updatefeed::kTimeout, updatefeed::kMaxFeedBytes);
        auto result = updatefeed::Check(ctx, http, feed, current);
        if (!result.ok()) {
            applog::error("update feed: " + result.error().message());
            return;
        }
        // The check can succeed and still hold no release; as nothing is posted then, the missing
        // signal does not tell "up to date" from "failed".
        if (!result.value()) return;
        // The release is copied into the hand-over because result ends with the worker's function.
        post([release = *result.value()](UpdateCheck* self) {
            applog::info("update feed: version " + release.version + " is available");
            emit self->available(release);
        });
    });
}

}  // namespace model
