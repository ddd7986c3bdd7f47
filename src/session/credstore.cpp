/*
 * Defines the store's shared errors and the size check made before writing.
 */
#include "session/credstore.h"

namespace session {

const base::Error ErrNotFound = base::Error::make("no entry in the credential store");
const base::Error ErrSetTooBig = base::Error::make("data passed to Set was too big");

base::Error checkSetLimits(std::string_view service, std::string_view secret) {
    // Both limits are inclusive: 2560 secret bytes pass, 2561 do not.
    if (secret.size() > MaxSecretBytes || service.size() > MaxServiceBytes) return ErrSetTooBig;
    return {};
}

}  // namespace session
