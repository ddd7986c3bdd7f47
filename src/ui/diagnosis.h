#pragma once

#include <string>
#include <vector>

#include <QString>

#include "systemcheck/systemcheck.h"

namespace ui {

// How many log lines the diagnosis carries.
inline constexpr std::size_t kDiagnosisLogLines = 200;

// What "Diagnose kopieren" puts on the clipboard, in English for support: version, system, Qt,
// git, the tools as last checked, the root folder's free space and the log's last lines; every
// line redacted. Reads the disk: call it in a worker.
std::string diagnosisText(const std::vector<systemcheck::Result>& results, const QString& rootDir,
                          const QString& logFolder);

}  // namespace ui
