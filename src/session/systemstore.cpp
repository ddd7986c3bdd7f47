// The one place that picks the credential store of the platform (CMake compiles its backend).
#include "session/credstore.h"

#ifdef _WIN32
#include "session/credstore_win.h"
#else
#include "session/credstore_secretservice.h"
#endif

namespace session {

std::unique_ptr<CredentialStore> newSystemStore(std::chrono::milliseconds limit) {
#ifdef _WIN32
    (void)limit;
    return std::make_unique<WinCredentialStore>();
#else
    return std::make_unique<SecretServiceStore>(limit);
#endif
}

}  // namespace session
