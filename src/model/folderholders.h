#pragma once

#include <map>
#include <string>

#include "model/project.h"

namespace model {

// One writer per folder: a folder is held by one owner (a record's job or state read, known by
// the record's serial) at a time, across records, reloads, sign-ins and root changes. The same
// owner may hold it for several runs at once (a refresh and a conflict read); it is free when the
// last one ends.
class FolderHolders {
  public:
    // False, and nothing held, while another owner holds the folder.
    bool take(const std::string& folder, RecordSerial owner);
    // True when this was the owner's last hold and the folder is free now.
    bool release(const std::string& folder, RecordSerial owner);
    bool heldByOther(const std::string& folder, RecordSerial owner) const;

  private:
    std::map<std::string, std::pair<RecordSerial, int>> holders_;
};

}  // namespace model
