#pragma once

#include <chrono>
#include <string>

#include "session/keyringwire.h"

// Running tidewillow-keyring, the program that talks to the Secret Service for the app (Linux).
namespace session {

// How long past the request's own limit the helper may take to answer before it is killed:
// starting it and loading libsecret.
inline constexpr std::chrono::milliseconds KeyringHelperGrace{1000};

// tidewillow-keyring beside the running program, else in ../libexec/tidewillow from it (the
// installed layout); where it should be when it is in neither.
std::string keyringHelperPath();
// Tests: run `path` instead (empty: back to the lookup above).
void setKeyringHelperPath(std::string path);

// Starts the helper by its full path with the request on its standard input and reads its
// answer. Every way it can fail is an answer of status Failed: KeyringTimeout when it outlasts
// the limit plus KeyringHelperGrace (it is killed then), KeyringMissing when the loader cannot
// find libsecret, Keyring when it cannot start or ends without an answer. It is always reaped.
keyringwire::Answer askKeyringHelper(const keyringwire::Request& request);

}  // namespace session
