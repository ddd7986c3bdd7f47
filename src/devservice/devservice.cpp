/*
 * Runs the demo web service on the loopback address inside the calling process. start() loads or
 * seeds the data, builds the shared state, mounts the API, the pages and the git bridge on one
 * HTTP server, binds the port and then listens in a thread of its own. Until the port is bound
 * everything is held in local variables, so an early failure leaves the object as it was. stop()
 * ends the server and its thread but keeps the state, and start() may be called again afterwards.
 */
#include "devservice/devservice.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QStandardPaths>
#include <QTime>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "devservice/githttp.h"
#include "devservice/html.h"
#include "devservice/state.h"

namespace devservice {
namespace {

constexpr const char* kHost = "127.0.0.1";

// Serialises the lines of all server threads.
std::function<void(const std::string&)> lineLogger(std::function<void(const std::string&)> sink) {
    // An empty sink is replaced here, so the returned function can be called without a check.
    if (!sink) {
        sink = [](const std::string& line) {
            const std::string time = QTime::currentTime().toString("HH:mm:ss").toStdString();
            std::fprintf(stderr, "%s %s\n", time.c_str(), line.c_str());
            std::fflush(stderr);
        };
    }
    // std::function needs a copyable closure and a mutex is not copyable. Through the shared
    // pointer all copies of the logger use one lock. The sink must not call the logger itself, as
    // the lock is not recursive.
    auto mutex = std::make_shared<std::mutex>();
    return [sink = std::move(sink), mutex](const std::string& line) {
        std::lock_guard lock(*mutex);
        sink(line);
    };
}

httplib::Server::HandlerResponse notFound(const httplib::Request& req, httplib::Response& res) {
    // A handler that wrote its own error text keeps it, such as the 401 of the git bridge.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    // rfind() with position 0 tests the prefix only. API clients get JSON, everyone else an HTML
    // page.
    if (req.path.rfind("/api/", 0) == 0) {
        const nlohmann::json body = {{"error",
                                      {{"code", res.status == 404 ? "not_found" : "error"},
                                       {"message", "Unbekannte Anfrage."}}}};
        res.set_content(body.dump(), "application/json; charset=utf-8");
    } else {
        res.set_content(
            htmlPage("Nicht gefunden",
                     "<h1>Nicht gefunden</h1>\n<p><a href=\"/\">Zur Startseite</a></p>"),
            "text/html; charset=utf-8");
    }
    return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

DevService::DevService(DevServiceOptions options) : options_(std::move(options)) {
    options_.log = lineLogger(std::move(options_.log));
}

DevService::~DevService() {
    // A std::thread destroyed while still joinable terminates the process, so the thread has to be
    // joined first.
    stop();
}

base::Error DevService::start() {
    if (server_) return base::Error::make("Der Demo-Dienst läuft schon");
    // cleanPath() turns "/tmp/d/" into "/tmp/d". repositoryPath() does the same, so both build
    // identical paths.
    const std::string dataDir =
        QDir::cleanPath(QString::fromStdString(options_.dataDir)).toStdString();
    auto demo = loadOrSeed(dataDir, options_.log);
    if (!demo.ok()) return base::Error::wrap("Demodaten nicht verfügbar: ", demo.error());
    // The state lives on the heap, so its address stays the same when ownership later moves to
    // state_.
    auto state =
        std::make_unique<ServiceState>(std::move(demo).value(), dataDir, options_.codeLifetime,
                                       options_.pollInterval, options_.log);
    if (auto err = state->tokens.load()) return base::Error::wrap("Tokens nicht lesbar: ", err);

    auto server = std::make_unique<httplib::Server>();
    mountApi(*server, *state);
    mountPages(*server, *state);
    mountGitHttp(*server, {reposDir(dataDir), state->data.account.gitlabUsername,
                           state->data.account.gitlabPassword, options_.log});
    // The library's default also sets SO_REUSEPORT, which would let a second service share the
    // port with a running one; a taken port must be an error instead.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server->set_error_handler(httplib::Server::HandlerWithResponse(notFound));
    // Only the path: queries and bodies may carry codes. The git bridge logs its own requests.
    server->set_logger(
        [log = options_.log](const httplib::Request& req, const httplib::Response& res) {
            // Polls come every few seconds while a sign-in waits; the API logs how they end.
            if (req.path.rfind("/git/", 0) == 0 || req.path == "/api/v1/device/token") return;
            log(req.method + " " + req.path + " → " + std::to_string(res.status));
        });

    // Binding happens here and not in the thread, so a taken port is reported to the caller. Both
    // branches mark failure with a negative port, which is why the message uses options_.port.
    int port = options_.port;
    if (port == 0) {
        port = server->bind_to_any_port(kHost);
    } else if (!server->bind_to_port(kHost, port)) {
        port = -1;
    }
    if (port < 0) {
        return base::Error::make("Port " + std::to_string(options_.port) + " auf " + kHost +
                                 " ist nicht frei (läuft der Demo-Dienst schon?)");
    }
    // With port 0 the real number is known only now. The origin must be set before the thread
    // starts to answer requests.
    state->origin = "http://" + std::string(kHost) + ":" + std::to_string(port);
    state->releaseVersion = options_.releaseVersion;

    port_ = port;
    state_ = std::move(state);
    server_ = std::move(server);
    // Set when listening ends for whatever reason. Without it the wait below would never finish if
    // the server failed before running. The thread shares ownership because it writes the flag
    // long after start() has returned.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([server = server_.get(), ended] {
        server->listen_after_bind();
        *ended = true;
    });
    // stop() has no effect before the server runs, so start() returns only once it does.
    while (!server_->is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Clearing server_ makes a new start() possible.
    if (!server_->is_running()) {
        thread_.join();
        server_.reset();
        return base::Error::make("Der Demo-Dienst konnte nicht starten");
    }

    options_.log("Demo-Dienst läuft auf " + state_->origin + " (Daten: " + dataDir + ", Konto „" +
                 state_->data.account.handle + "“, " +
                 std::to_string(state_->data.projects.size()) + " Projekte)");
    return {};
}

void DevService::stop() {
    if (!server_) return;
    // The order matters: stop() makes listen_after_bind() return, join() waits for the thread, and
    // only then may the server go, since the thread uses it through a raw pointer.
    server_->stop();
    thread_.join();
    server_.reset();
    options_.log("Demo-Dienst beendet");
}

std::string DevService::origin() const {
    return state_ ? state_->origin : std::string();
}

const DemoData& DevService::data() const {
    // Unlike origin() and activeTokens(), this has no fallback for a missing state. It still works
    // after stop(), which keeps state_.
    return state_->data;
}

std::string DevService::repositoryPath(const std::string& slug) const {
    return reposDir(QDir::cleanPath(QString::fromStdString(options_.dataDir)).toStdString()) + "/" +
           slug + ".git";
}

std::size_t DevService::activeTokens() const {
    return state_ ? state_->tokens.size() : 0;
}

std::string DevService::defaultDataDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath("tidewillow-devservice").toStdString();
}

}  // namespace devservice
