#include "model/toolcheck.h"

#include <QCoreApplication>
#include <QPointer>

namespace model {

ToolCheck::ToolCheck(QObject* parent) : QObject(parent) {}

ToolCheck* ToolCheck::instance() {
    static QPointer<ToolCheck> check;
    if (!check) check = new ToolCheck(QCoreApplication::instance());
    return check;
}

void ToolCheck::run(std::chrono::milliseconds limit) {
    const int generation = ++generation_;
    running_ = true;
    emit started();
    base::startWorker([post = post_, generation, limit] {
        auto results = systemcheck::Check(limit);
        post([generation, results = std::move(results)](ToolCheck* self) mutable {
            if (generation != self->generation_) return;
            self->results_ = std::move(results);
            self->running_ = false;
            emit self->finished();
        });
    });
}

}  // namespace model
