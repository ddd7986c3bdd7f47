// session: the token store, keeping the API token in the system's credential store between runs.
// Named for the sign-in it keeps; the sign-in state itself is model::Session.
#pragma once

#include <chrono>
#include <string>

#include "base/error.h"

// Keeps the API token between runs as one entry in the system's credential store (service
// base::AppID, user name "api-token"). The token goes nowhere else: never logged or shown.
namespace session {

// How long one call may wait for the store. UiCallLimit: the read of the stored token at start,
// in a worker while the user waits for the Start tab to say who is signed in, so a store that
// does not answer soon counts as holding none. WorkerCallLimit: every other call, which may wait
// while the user answers an unlock prompt.
inline constexpr std::chrono::milliseconds UiCallLimit{2000};
inline constexpr std::chrono::milliseconds WorkerCallLimit{60000};

struct StoredToken {
    std::string token;
    bool found = false;
    // A store that cannot be read (found is false then); the callers treat it as signed out.
    base::Error error;
};

// No entry: not found, no error.
StoredToken LoadToken(std::chrono::milliseconds limit = WorkerCallLimit);
// Creates the entry or replaces it.
base::Error SaveToken(const std::string& token, std::chrono::milliseconds limit = WorkerCallLimit);
// A missing entry counts as removed.
base::Error ClearToken(std::chrono::milliseconds limit = WorkerCallLimit);

}  // namespace session
