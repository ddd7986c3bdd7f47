#pragma once

#include <QString>

#include "config/syncedfolder.h"

namespace ui {

// The warning for a folder a sync service appears to mirror, with the reason; empty for None.
QString syncedFolderWarning(config::SyncService service);

}  // namespace ui
