/*
 * Runs a small HTTP server on loopback that stands before another service. Sign-in, account and
 * sign-out requests are relayed by forward(), while the project list is built here from one real
 * project and numbered fillers. The server answers on threads of its own, from construction until
 * the destructor stops it, which is why the project count is atomic and can be changed while
 * requests come in.
 */
#include "frontservice.h"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace bench {

namespace {

// Passes one API request on to the demo service and its answer back.
void forward(const std::string& backend, const httplib::Request& req, httplib::Response& res) {
    httplib::Client client(backend);
    httplib::Headers headers;
    // Of the request's headers, only this one and a POST's content type are passed on.
    if (req.has_header("Authorization")) {
        headers.emplace("Authorization", req.get_header_value("Authorization"));
    }
    const auto answer = req.method == "GET" ? client.Get(req.path, headers)
                                            : client.Post(req.path, headers, req.body,
                                                          req.get_header_value("Content-Type"));
    // No answer at all becomes 502; an error status the backend did send goes back as it is.
    if (!answer) {
        res.status = 502;
        return;
    }
    res.status = answer->status;
    res.set_content(answer->body, answer->get_header_value("Content-Type"));
}

}  // namespace

FrontService::FrontService(std::string backendOrigin, devservice::Project cloneable)
    : backend_(std::move(backendOrigin)),
      cloneable_(std::move(cloneable)),
      server_(std::make_unique<httplib::Server>()) {
    auto pass = [this](const httplib::Request& req, httplib::Response& res) {
        forward(backend_, req, res);
    };
    server_->Post("/api/v1/device/code", pass);
    server_->Post("/api/v1/device/token", pass);
    server_->Post("/api/v1/logout", pass);
    server_->Get("/api/v1/account", pass);
    server_->Get("/api/v1/projects", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(projectList(), "application/json; charset=utf-8");
    });
    // Binding first lets the system pick a free port, so port_ is known before the thread starts
    // and origin() is valid once the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FrontService::~FrontService() {
    // stop() makes listen_after_bind() return; without it the join would wait forever.
    server_->stop();
    thread_.join();
}

std::string FrontService::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string FrontService::projectList() const {
    using nlohmann::json;
    json list = json::array();
    list.push_back({{"id", cloneable_.id},
                    {"name", cloneable_.name},
                    {"slug", cloneable_.slug},
                    {"git_url", backend_ + "/git/" + cloneable_.slug + ".git"},
                    {"created_at", cloneable_.createdAt}});
    // Starts at 1 because the real project is the first entry: a count of 3 adds projekt-0001 and
    // projekt-0002, with the ids 100001 and 100002. A count of 0 still lists the real one.
    for (int i = 1; i < count_; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        const std::string slug = std::string("projekt-") + number;
        list.push_back({{"id", 100000 + i},
                        {"name", std::string("Projekt ") + number},
                        {"slug", slug},
                        {"git_url", backend_ + "/git/" + slug + ".git"},
                        {"created_at", "2025-01-01T00:00:00Z"}});
    }
    return json{{"projects", list}}.dump();
}

}  // namespace bench
