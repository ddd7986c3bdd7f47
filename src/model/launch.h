#pragma once

#include <functional>
#include <string>

#include <QSettings>

#include "base/error.h"
#include "model/project.h"
#include "model/toolpaths.h"

namespace model {

// Hands a folder or web address to the system's default handler (ui's Services::open).
using OpenFolder = std::function<base::Error(const std::string& target)>;

// Opens the project folder, a terminal there, or an assistant in a terminal there: the one path
// for the project rows and the conflict assistant. The terminal setting is read at the request,
// so a changed setting applies at once; an assistant starts by the path its last lookup found
// (`tools`), with `prompt` (the app's own fixed text) as its one argument when set.
base::Error launch(Launch what, const std::string& folder, const ToolPaths& tools,
                   const QSettings& prefs, const OpenFolder& openFolder,
                   const std::string& prompt = {});

// True when the terminal setting runs the assistant it is asked to start (a program of the
// user's own choosing only opens in the folder).
bool terminalStartsAssistants(const QSettings& prefs);

}  // namespace model
