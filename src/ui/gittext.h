#pragma once

#include <QString>

#include "base/error.h"

namespace ui {

// The German status text for an error of gitclone: the failed step as today's prefixes name it
// ("git pull fehlgeschlagen: …") with git's own words, or a sentence of its own for what is not
// git's to say (cancelled, timed out, stalled, the folder not usable). An error without
// gitclone's payload shows its message. A failure whose cause git's output tells gets a German
// explanation above that text; commitWaiting: a commit of the user's waits here for its upload.
QString gitErrorText(const base::Error& err, bool commitWaiting = false);

}  // namespace ui
