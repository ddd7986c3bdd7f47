/*
 * Loads, saves and clears the one token entry, making a new system store with the caller's limit
 * for each call and treating ErrNotFound as a normal outcome in loading and clearing.
 */
#include "session/tokenstore.h"

#include "base/appid.h"
#include "session/credstore.h"

namespace session {

namespace {
const std::string tokenUser = "api-token";
}

StoredToken LoadToken(std::chrono::milliseconds limit) {
    auto secret = newSystemStore(limit)->get(base::AppID, tokenUser);
    if (secret.ok()) return {std::move(secret).value(), true, {}};
    if (secret.error().is(ErrNotFound)) return {};
    // found is false here as well, so the error alone tells a failed read from a missing entry.
    return {{}, false, secret.error()};
}

base::Error SaveToken(const std::string& token, std::chrono::milliseconds limit) {
    return newSystemStore(limit)->set(base::AppID, tokenUser, token);
}

base::Error ClearToken(std::chrono::milliseconds limit) {
    base::Error err = newSystemStore(limit)->remove(base::AppID, tokenUser);
    return err.is(ErrNotFound) ? base::Error() : err;
}

}  // namespace session
