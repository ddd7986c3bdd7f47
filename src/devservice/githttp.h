#pragma once

#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace devservice {

struct GitHttpOptions {
    // Folder that holds the bare repositories ("<name>.git").
    std::string root;
    // HTTP Basic credentials every request must carry.
    std::string user;
    std::string password;
    // Receives one line per git request; never a credential. May be empty.
    std::function<void(const std::string&)> log;
};

// Serves the bare repositories under options.root over git's smart HTTP protocol at
// "/git/<name>.git/…", by running `git http-backend` as a CGI program for each request.
// Every request needs the Basic credentials of options; authenticated users may push.
void mountGitHttp(httplib::Server& server, const GitHttpOptions& options);

}  // namespace devservice
