#pragma once

#include "session/keyringwire.h"

// The Secret Service (gnome-keyring, KWallet) through libsecret, for tidewillow-keyring. Entries
// carry the attributes "service" and "username", so other keyring tools find them by the same
// two names, and are stored in the default collection. Each call gives up after the request's
// limit with a KeyringTimeout answer.
namespace session::libsecret {

keyringwire::Answer serve(const keyringwire::Request& request);

}  // namespace session::libsecret
