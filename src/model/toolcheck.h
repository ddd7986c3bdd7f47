#pragma once

#include <chrono>
#include <vector>

#include <QObject>

#include "base/worker.h"
#include "systemcheck/systemcheck.h"

namespace model {

// The system check as the application knows it: one run at a time in a worker, the newest
// run's results kept for every reader (the system check tab, the diagnosis, the project rows'
// tool buttons). It belongs to the application, not to a screen.
class ToolCheck : public QObject {
    Q_OBJECT

  public:
    explicit ToolCheck(QObject* parent = nullptr);

    // The application's check, a child of the application object, made on first use.
    static ToolCheck* instance();

    // Checks every tool again, each version query bound by limit. A run still going is
    // overtaken: only the newest one's results are kept.
    void run(std::chrono::milliseconds limit = systemcheck::kVersionQueryLimit);

    bool running() const { return running_; }
    // The last finished run's results, in table order; empty before the first.
    const std::vector<systemcheck::Result>& results() const { return results_; }
    // For a diagnosis without a run (tests); emits nothing.
    void setResults(std::vector<systemcheck::Result> results) { results_ = std::move(results); }

  signals:
    void started();
    void finished();

  private:
    std::vector<systemcheck::Result> results_;
    bool running_ = false;
    int generation_ = 0;
    const base::UiPostTo<ToolCheck> post_{this};
};

}  // namespace model
