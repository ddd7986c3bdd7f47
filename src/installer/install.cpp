#include "base/process.h"
#include "installer/installer.h"
#include "systemcheck/firstline.h"

namespace installer {

base::Error Install(const base::Context& ctx, const std::string& name) {
    const auto package = findPackage(name);
    if (!package) {
        return base::Error::make("kein bekanntes Installationspaket für " + quoted(name));
    }
    return installWinGet(ctx, *package);
}

base::Error installWinGet(const base::Context& ctx, const Package& package) {
    if (!base::lookPath("winget")) {
        return base::Error::make(
            "winget ist nicht verfügbar. Bitte \"App-Installer\" aus dem Microsoft Store "
            "installieren.");
    }
    const base::RunOutput out =
        base::run(ctx, {"winget",
                        {"install", "--id", package.WinGetID, "-e", "--accept-package-agreements",
                         "--accept-source-agreements"},
                        {},
                        {},
                        {}});
    if (!out.error) return {};
    // winget's own words tell the user more than an exit status or a deadline would.
    return base::Error::make("Installation fehlgeschlagen: " + systemcheck::trimSpace(out.output));
}

}  // namespace installer
