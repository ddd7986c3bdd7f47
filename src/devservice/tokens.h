#pragma once

#include <mutex>
#include <set>
#include <string>

#include "base/error.h"

namespace devservice {

// The API tokens handed out and not yet withdrawn. Only their SHA-256 is kept, in a file, so a
// restart of the service keeps the app signed in and the file gives no token away.
class TokenStore {
  public:
    explicit TokenStore(std::string file) : file_(std::move(file)) {}

    base::Error load();
    // A new token; empty with an error when it could not be stored.
    std::string issue(base::Error* error);
    bool valid(const std::string& token);
    // False when the token was unknown.
    bool withdraw(const std::string& token, base::Error* error);
    std::size_t size();

  private:
    base::Error save();  // under mutex_

    const std::string file_;
    std::mutex mutex_;
    std::set<std::string> hashes_;
};

}  // namespace devservice
