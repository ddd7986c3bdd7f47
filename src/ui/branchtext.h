#pragma once

#include <QString>

#include "gitclone/gitclone.h"

namespace ui {

// The state line's words for an operation begun outside the app ("Rebase läuft").
QString underwayLabel(gitclone::Underway what);
// The row's text for it: what is under way and how to finish or abort it in the terminal.
QString underwayText(gitclone::Underway what);
// The row's text while HEAD is detached.
QString detachedText();
// "Branch „name“", for a branch other than the default one.
QString branchLabel(const std::string& name);

}  // namespace ui
