#pragma once

#include <QString>

#include "gitclone/trouble.h"

namespace ui {

// The German explanation of what went wrong and what to do, shown above the failed step's text
// and git's words; empty when git's words are all there is to say. commitKept: a commit of the
// user's waits here to be uploaded, and the text says so.
QString troubleText(const gitclone::Diagnosis& diagnosis, bool commitKept);

}  // namespace ui
