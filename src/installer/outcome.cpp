#include <cstdint>

#include "installer/installer.h"

namespace installer {

Outcome outcomeOf(long long exitStatus) {
    // winget's codes are HRESULTs; a signed 32-bit reading (cmd's "exit /b") means the same.
    switch (static_cast<std::uint32_t>(exitStatus)) {
        case 0:
            return Outcome::Installed;
        case 0x8A15002B:  // no applicable upgrade
        case 0x8A150061:  // package already installed
        case 0x8A15010D:  // another version already installed
            return Outcome::AlreadyInstalled;
        case 0x8A150109:  // restart required to finish
            return Outcome::RestartRequired;
        case 0x8A15010C:  // cancelled by the user
            return Outcome::Cancelled;
        case 0x8A150102:  // another installation in progress
            return Outcome::Busy;
        case 0x8A150101:  // application in use
        case 0x8A150103:  // file in use
            return Outcome::InUse;
        default:
            return Outcome::Failed;
    }
}

}  // namespace installer
