#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "devservice/demodata.h"

namespace httplib {
class Server;
}

namespace bench {

// A service origin in front of the demo service: sign-in, account and sign-out go through to
// it unchanged, while the project list holds `count` projects: the demo service's first one
// (which can be cloned from it) and made-up ones after it.
class FrontService {
  public:
    FrontService(std::string backendOrigin, devservice::Project cloneable);
    ~FrontService();
    FrontService(const FrontService&) = delete;
    FrontService& operator=(const FrontService&) = delete;

    // "http://127.0.0.1:<port>".
    std::string origin() const;
    void setProjectCount(int count) { count_ = count; }

  private:
    std::string projectList() const;

    std::string backend_;
    devservice::Project cloneable_;
    std::atomic<int> count_{1};
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace bench
