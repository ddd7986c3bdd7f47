#pragma once

#include <string>

namespace tidewillowapi {

// The signed-in account. The GitLab credentials stay in memory: never written, logged or shown.
struct Account {
    std::string Handle;          // the user's name on the service, shown in the header
    std::string GitlabUsername;  // user name for the project repositories
    std::string GitlabPassword;  // password or access token for the project repositories
};

}  // namespace tidewillowapi
