#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace devservice {

struct Account {
    std::string handle;
    std::string gitlabUsername;
    std::string gitlabPassword;
};

struct Project {
    std::int64_t id = 0;
    std::string name;
    std::string slug;
    std::string createdAt;
};

struct DemoData {
    Account account;
    std::vector<Project> projects;
};

// The data folder's layout.
std::string accountFile(const std::string& dataDir);
std::string projectsFile(const std::string& dataDir);
std::string tokensFile(const std::string& dataDir);
std::string reposDir(const std::string& dataDir);

// Loads the demo account and projects from the data folder. On first start (no account yet)
// it makes them: an account with a freshly generated git password and a few projects, each a
// bare repository with a short history made by real git.
base::Result<DemoData> loadOrSeed(const std::string& dataDir,
                                  const std::function<void(const std::string&)>& log);

}  // namespace devservice
