#pragma once

namespace app {

// The log's first lines: version, system, Qt, and (from a worker) git's version.
void logStart(bool smokeRun);

}  // namespace app
