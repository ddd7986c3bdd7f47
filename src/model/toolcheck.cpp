/*
 * Runs the system check in a worker and brings its results back through post_, with a run counter
 * deciding whether they still count.
 */
#include "model/toolcheck.h"

#include "model/appwide.h"

namespace model {

ToolCheck::ToolCheck(QObject* parent) : QObject(parent) {}

ToolCheck* ToolCheck::instance() {
    return appWide<ToolCheck>();
}

void ToolCheck::run(std::chrono::milliseconds limit) {
    const int generation = ++generation_;
    running_ = true;
    emit started();
    base::startWorker([post = post_, generation, limit] {
        auto results = systemcheck::Check(limit);
        post([generation, results = std::move(results)](ToolCheck* self) mutable {
            // If run 2 starts before run 1 reports, run 1 finds generation_ at 2 and leaves
            // results_ and running_ alone.
            if (generation != self->generation_) return;
            self->results_ = std::move(results);
            self->running_ = false;
            emit self->finished();
        });
    });
}

}  // namespace model
