#pragma once

namespace app {

// The log's first line: version, system, Qt.
void logStart(bool smokeRun);

// The git found on PATH and its version, into the log from a worker.
void logGitVersion();

}  // namespace app
