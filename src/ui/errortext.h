#pragma once

#include <chrono>
#include <string>

#include "base/error.h"

namespace ui {

// The German text the user reads for an error of a layer below the screens, worded from the
// sentinels and payloads along its chain (the layers' own messages are English, for the log): a
// wrap keeps its prefix ahead of its cause's text; an error of no kind known here shows its
// message. UTF-8 and Qt-free, so the Windows units and their tests word their errors too.
std::string errorText(const base::Error& err);

// The system check's text for a version query that outlasted `limit`: "keine Antwort nach 10 s".
std::string noAnswerText(std::chrono::milliseconds limit);

}  // namespace ui
