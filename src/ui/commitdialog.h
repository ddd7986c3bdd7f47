#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "gitclone/status.h"
#include "gitclone/upload.h"

namespace ui {

// The answer of the commit dialog that lists the changes.
struct CommitAnswer {
    bool confirmed = false;
    // The message and exactly what to commit; without paths and ignore entries the user chose
    // to synchronise without a commit.
    gitclone::CommitRequest request;
};

// Shows the commit dialog with the changes of `entries` (the synchronisation's status read of
// `folder`) and returns at once. The files are checked in a worker; `done` runs later on the UI
// thread exactly once.
void askCommit(QWidget* window, const std::string& folder,
               std::vector<gitclone::StatusEntry> entries,
               std::function<void(const CommitAnswer&)> done);

}  // namespace ui
