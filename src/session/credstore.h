#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/result.h"

// The system's credential store: secrets by service name and user name. Qt-free, so the
// Windows backend builds and runs on its own.
namespace session {

// get and remove: no entry under this service and user name.
extern const base::Error ErrNotFound;
// set: the secret or the service name exceeds what every backend accepts.
extern const base::Error ErrSetTooBig;  // "data passed to Set was too big"

// The same limits on every platform (the Windows Credential Manager's): a secret of more than
// 2560 bytes or a service name of 512 bytes or more is refused with ErrSetTooBig.
inline constexpr std::size_t MaxSecretBytes = 2560;
inline constexpr std::size_t MaxServiceBytes = 511;
base::Error checkSetLimits(std::string_view service, std::string_view secret);

// The payload of a failure of the system's store, worded for the user in ui.
struct StoreFailure {
    enum class Kind {
        Keyring,           // the Secret Service said no: detail is its message
        KeyringMissing,    // the library is not installed: detail is its file name
        KeyringNoService,  // the session bus has no Secret Service: detail is the bus's message
        KeyringTimeout,    // the call outlasted its limit (the cause is base::ErrDeadlineExceeded)
        SystemCall,        // Windows: detail is the failed call, systemText/systemCode the reason
    };
    Kind kind = Kind::Keyring;
    std::string detail;
    std::string systemText;  // empty when the system has no text for systemCode
    unsigned long systemCode = 0;
};

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // The secret, ErrNotFound, or the store's error.
    virtual base::Result<std::string> get(const std::string& service, const std::string& user) = 0;
    // Creates the entry or replaces it; nothing is written when checkSetLimits refuses.
    virtual base::Error set(const std::string& service, const std::string& user,
                            const std::string& secret) = 0;
    // ErrNotFound when there is no entry.
    virtual base::Error remove(const std::string& service, const std::string& user) = 0;
};

// The store of this platform. `limit` bounds each call where the store can keep the caller
// waiting (an unlock prompt, a hung keyring daemon); on Windows the calls return by themselves.
std::unique_ptr<CredentialStore> newSystemStore(std::chrono::milliseconds limit);

}  // namespace session
