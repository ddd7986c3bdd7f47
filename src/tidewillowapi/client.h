// tidewillowapi: the calls of the service's API: the account and the projects.
// Named after the service whose API it calls.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "httpclient/client.h"
#include "tidewillowapi/account.h"
#include "tidewillowapi/project.h"

// The two authenticated reads of the service: the account and the project list.
namespace tidewillowapi {

// Made for one load and dropped afterwards. Every call blocks the calling worker thread and ends
// at once when its context ends.
struct Client {
    std::string BaseURL;  // service origin without trailing "/"
    std::string Token;    // sent as bearer token with every request
    httpclient::Client HTTP;

    // The account held under "account"; missing or null gives an empty Account.
    base::Result<Account> GetAccount(const base::Context& ctx) const;
    // The projects held under "projects", in the service's order; missing or null gives none.
    base::Result<std::vector<Project>> ListProjects(const base::Context& ctx) const;
};

// A client for the service at baseURL (trailing "/" removed) with the 15-second timeout.
Client NewClient(std::string baseURL, std::string token);

}  // namespace tidewillowapi
