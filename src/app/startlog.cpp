#include "app/startlog.h"

#include <QSysInfo>

#include "applog/applog.h"
#include "base/worker.h"
#include "systemcheck/systemcheck.h"
#include "tidewillow_version.h"

namespace app {

void logStart(bool smokeRun) {
    applog::info(std::string("start tidewillow ") + TIDEWILLOW_VERSION +
                 (smokeRun ? " (smoke report)" : "") + " on " +
                 QSysInfo::prettyProductName().toStdString() + " (" +
                 QSysInfo::kernelType().toStdString() + " " +
                 QSysInfo::kernelVersion().toStdString() + ", " +
                 QSysInfo::currentCpuArchitecture().toStdString() + "), Qt " + qVersion());
}

void logGitVersion() {
    base::startWorker([] {
        for (const systemcheck::Tool& tool : systemcheck::Tools) {
            if (tool.Name != "Git") continue;
            const systemcheck::Result r = systemcheck::checkOne(tool);
            applog::info("git: " + (!r.Found           ? std::string("not found")
                                    : !r.Error.empty() ? "error: " + r.Error
                                                       : r.Version + " at " + r.Path));
        }
    });
}

}  // namespace app
