#pragma once

#include "session/credstore.h"

namespace session {

// The Windows Credential Manager. An entry is a generic credential with the target name
// "<service>:<user>", the user name, the secret's UTF-8 bytes as the blob and local-machine
// persistence. That form must not change: entries written by earlier versions have to be found.
class WinCredentialStore final : public CredentialStore {
  public:
    base::Result<std::string> get(const std::string& service, const std::string& user) override;
    base::Error set(const std::string& service, const std::string& user,
                    const std::string& secret) override;
    base::Error remove(const std::string& service, const std::string& user) override;
};

}  // namespace session
