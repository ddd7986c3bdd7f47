#pragma once

// The areas of errortext.cpp, one file each: every function words one error of its layers (the
// error itself, not its causes) or returns nothing when the error is none of theirs.

#include <optional>
#include <string>

#include "base/error.h"

namespace ui::words {

// base: cancellation, deadlines, programs that are missing, fail to start or fail.
std::optional<std::string> process(const base::Error& err);
// launcher and browseropen: terminals and the system's handler.
std::optional<std::string> launch(const base::Error& err);
// session: the system's credential store.
std::optional<std::string> store(const base::Error& err);
#ifndef TW_UI_QT_FREE
// httpclient, apierror, deviceauth: the service and the way to it.
std::optional<std::string> service(const base::Error& err);
#endif

}  // namespace ui::words
