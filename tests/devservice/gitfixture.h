#pragma once

#include <httplib.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/process.h"
#include "support/testenv.h"

namespace devtest {

// git with a fixed identity and none of the user's own configuration.
class GitEnv {
  public:
    GitEnv();

  private:
    std::vector<std::unique_ptr<testenv::ScopedEnv>> vars_;
};

// Runs git to its end (60 s at most).
base::RunOutput git(const std::vector<std::string>& args, const std::string& workDir = {});

// A cpp-httplib server listening on an ephemeral loopback port in a thread of its own.
class ServerThread {
  public:
    explicit ServerThread(httplib::Server& server);
    ~ServerThread();
    int port() const { return port_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    httplib::Server& server_;
    int port_ = -1;
    std::thread thread_;
};

// Makes a bare repository `<root>/<name>.git` holding one commit with a README on main.
void makeBareRepo(const std::string& root, const std::string& name);

// The commit subjects of a repository's main branch, newest first.
std::vector<std::string> subjects(const std::string& repoDir);

}  // namespace devtest
