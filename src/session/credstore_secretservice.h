#pragma once

#include <chrono>

#include "session/credstore.h"

namespace session {

// The Secret Service (gnome-keyring, KWallet) through libsecret. Entries carry the attributes
// "service" and "username", so other keyring tools find them by the same two names, and are
// stored in the default collection.
class SecretServiceStore final : public CredentialStore {
  public:
    // Every call gives up after `limit` with an error wrapping base::ErrDeadlineExceeded.
    explicit SecretServiceStore(std::chrono::milliseconds limit) : limit_(limit) {}

    base::Result<std::string> get(const std::string& service, const std::string& user) override;
    base::Error set(const std::string& service, const std::string& user,
                    const std::string& secret) override;
    base::Error remove(const std::string& service, const std::string& user) override;

  private:
    std::chrono::milliseconds limit_;
};

}  // namespace session
