#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "devservice/demodata.h"
#include "devservice/signins.h"
#include "devservice/tokens.h"

namespace devservice {

// What the routes of one running service share. The demo data and the settings are fixed
// while it runs; sign-ins and tokens guard themselves.
struct ServiceState {
    ServiceState(DemoData demo, std::string dataDir, std::chrono::seconds codeLifetime,
                 std::chrono::seconds pollInterval, std::function<void(const std::string&)> logFn)
        : data(std::move(demo)),
          codeLifetime(codeLifetime),
          pollInterval(pollInterval),
          signIns(codeLifetime),
          tokens(tokensFile(dataDir)),
          log(std::move(logFn)) {}

    const DemoData data;
    // "http://127.0.0.1:<port>", known once the port is bound.
    std::string origin;
    // The version the release feed names (/desktop/release.json).
    std::string releaseVersion;
    const std::chrono::seconds codeLifetime;
    const std::chrono::seconds pollInterval;
    SignIns signIns;
    TokenStore tokens;
    const std::function<void(const std::string&)> log;
};

}  // namespace devservice

namespace httplib {
class Server;
}

namespace devservice {

// The JSON API under /api/v1.
void mountApi(httplib::Server& server, ServiceState& state);
// The verification page "/device", the help page "/help/tools" and the start page.
void mountPages(httplib::Server& server, ServiceState& state);

}  // namespace devservice
