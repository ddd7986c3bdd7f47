// devservice: the local demo service, standing in for the web service in development and tests.
// Named as the development service; it is never part of the program.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "devservice/demodata.h"
#include "tidewillow_version.h"

namespace httplib {
class Server;
}

namespace devservice {

struct ServiceState;

struct DevServiceOptions {
    // Holds the demo account, the projects' repositories and the tokens handed out.
    std::string dataDir;
    // 0: any free port (tests).
    int port = 0;
    std::chrono::seconds codeLifetime{600};
    // What the release feed names as the newest version; a higher one shows the app's notice.
    std::string releaseVersion = TIDEWILLOW_VERSION;
    std::chrono::seconds pollInterval{2};
    // One line per event; never a secret. Empty: standard error with the time of day.
    std::function<void(const std::string&)> log;
};

// The local demo service: the service's API, the verification and help pages, and the demo
// projects' git repositories, on 127.0.0.1. It serves in threads of its own between start()
// and stop(), so a test can run it in-process.
class DevService {
  public:
    explicit DevService(DevServiceOptions options);
    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    // Seeds the data folder on first use, binds the port and starts serving.
    base::Error start();
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>", the service origin the app is built with.
    std::string origin() const;
    // Valid after start().
    const DemoData& data() const;
    std::string repositoryPath(const std::string& slug) const;
    // Tokens handed out and not withdrawn.
    std::size_t activeTokens() const;

    // ~/.local/share/tidewillow-devservice or the platform's equivalent.
    static std::string defaultDataDir();

  private:
    DevServiceOptions options_;
    std::unique_ptr<ServiceState> state_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace devservice
