#pragma once

#include <chrono>

#include "session/credstore.h"

namespace session {

// The Secret Service (gnome-keyring, KWallet), through tidewillow-keyring: one run of the helper
// per call (keyringhelper.h), so libsecret is never loaded into the app.
class SecretServiceStore final : public CredentialStore {
  public:
    // Every call gives up after `limit` (the helper's own call) or at the latest
    // KeyringHelperGrace later, with an error wrapping base::ErrDeadlineExceeded.
    explicit SecretServiceStore(std::chrono::milliseconds limit) : limit_(limit) {}

    base::Result<std::string> get(const std::string& service, const std::string& user) override;
    base::Error set(const std::string& service, const std::string& user,
                    const std::string& secret) override;
    base::Error remove(const std::string& service, const std::string& user) override;

  private:
    std::chrono::milliseconds limit_;
};

}  // namespace session
