#pragma once

#include <string>

#include <QObject>

#include "base/worker.h"
#include "updatefeed/updatefeed.h"

namespace model {

// Whether the release feed names a newer version than this program's. The feed is read in a
// worker with a client of its own, bounded by updatefeed's limits; a failure goes to the log
// only. A screen shows what `available` reports.
class UpdateCheck : public QObject {
    Q_OBJECT

  public:
    UpdateCheck(std::string feedURL, std::string current, QObject* parent = nullptr);

    // Reads the feed once; nothing when there is no feed.
    void run();

  signals:
    void available(const updatefeed::Release& release);

  private:
    std::string feed_;
    std::string current_;
    const base::UiPostTo<UpdateCheck> post_{this};
};

}  // namespace model
