#pragma once

#include <string>
#include <vector>

#include "gitclone/status.h"

namespace gitclone {

// A file holds conflict markers when it has, in this order, a line starting with "<<<<<<< ", a
// line that is exactly "=======" and a line starting with ">>>>>>> " (line ends \n or \r\n).
// A file that cannot be read holds none.
bool HoldsConflictMarkers(const std::string& file);

// The paths whose index or working copy "merge --abort" would set back: every entry of the
// status but the untracked ones, which it leaves alone.
std::vector<std::string> PathsAnAbortResets(const WorkingStatus& status);

}  // namespace gitclone
