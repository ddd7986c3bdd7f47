/*
 * Works off a queue of tool names. enqueue appends a name and starts it if nothing runs; a worker
 * installs it, and the closure it posts back clears running_, emits the signals and starts the
 * next one. The queue state is touched only on the UI thread, so it has no lock.
 */
#include "model/installqueue.h"

#include "applog/applog.h"

#include <algorithm>

#include "base/searchpath.h"
#include "base/worker.h"
#include "model/appwide.h"

namespace model {

InstallQueue::InstallQueue(QObject* parent) : QObject(parent) {}

InstallQueue* InstallQueue::instance() {
    return appWide<InstallQueue>();
}

void InstallQueue::enqueue(const std::string& tool) {
    if (state(tool) != State::Idle) return;
    waiting_.push_back(tool);
    // With nothing running, the tool gets two signals in a row: Waiting here, then Running from
    // startNext.
    emit stateChanged(QString::fromStdString(tool));
    if (!running_) startNext();
}

InstallQueue::State InstallQueue::state(const std::string& tool) const {
    if (running_ && *running_ == tool) return State::Running;
    if (std::find(waiting_.begin(), waiting_.end(), tool) != waiting_.end()) return State::Waiting;
    return State::Idle;
}

void InstallQueue::startNext() {
    if (waiting_.empty()) return;
    running_ = waiting_.front();
    waiting_.pop_front();
    const std::string tool = *running_;
    emit stateChanged(QString::fromStdString(tool));
    applog::info("install " + tool + ": start");
    base::startWorker([tool, post = post_] {
        // Not the application's context: ending the program must not end an installation.
        const base::Context ctx =
            base::Context::withTimeout(base::Context::background(), installer::kTotalLimit);
        installer::InstallResult result = installer::Install(ctx, tool);
        (result.succeeded() ? applog::info : applog::error)(
            "install " + tool + ": outcome " + std::to_string(static_cast<int>(result.outcome)) +
            (result.output.empty() ? std::string() : ": " + result.output));
        // Done before the result is posted, so a slot of finished already sees the new search
        // path.
        if (result.succeeded()) base::refreshSearchPath();
        post([tool, result = std::move(result)](InstallQueue* self) {
            // Cleared before the signals, so a slot that asks state() no longer gets Running for
            // this tool.
            self->running_.reset();
            const QString name = QString::fromStdString(tool);
            emit self->stateChanged(name);
            emit self->finished(name, result);
            self->startNext();
        });
    });
}

}  // namespace model
