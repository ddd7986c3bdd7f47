/*
 * Runs an httplib server on a loopback port and plays out scripted responses. One catch-all route
 * turns what httplib parsed into a Request, handle() records it and picks the Response, and the
 * route then answers, streams, hangs or drops the connection. Tests and server threads share the
 * handlers, the recorded requests and the stop flag, all under mutex_. Every wait goes through
 * waitUnlessStopping(), so that stop() can release handlers before it joins the listening thread.
 */
#include "support/httpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include <httplib.h>

namespace testsupport {

namespace {

// The four-iterator std::equal also compares lengths, so a mere prefix does not match. The casts
// matter because std::tolower is undefined for negative char values.
bool equalFold(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Gives the port in host byte order, or -1 for other address families, which can never equal the
// positive port_.
int portOf(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    }
    if (addr.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    }
    return -1;
}

}  // namespace

std::string Request::header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (equalFold(n, name)) return v;
    }
    return {};
}

bool Request::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalFold(h.first, name); });
}

HttpServer::HttpServer() : server_(std::make_unique<httplib::Server>()) {
    auto route = [this](const httplib::Request& in, httplib::Response& out) {
        Request req;
        req.method = in.method;
        req.path = in.path;
        // The query is cut from the request target: "/a?x=1" gives "x=1", and without a "?" it
        // stays empty.
        const auto q = in.target.find('?');
        if (q != std::string::npos) req.query = in.target.substr(q + 1);
        for (const auto& [name, value] : in.headers) {
            // httplib files the connection's addresses among the headers; they were not sent.
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
                name != "LOCAL_PORT") {
                req.headers.emplace_back(name, value);
            }
        }
        req.body = in.body;

        const Response r = handle(req);
        // The result of the wait is ignored, because the connection is dropped whether the day
        // runs out or the server stops.
        if (r.kind == Response::Kind::Hang) {
            waitUnlessStopping(std::chrono::hours(24));
            dropConnection(in.remote_port);
            return;
        }
        // A stop during the delay turns even a normal answer into a drop. With no delay the wait
        // returns at once and the answer goes out.
        if (!waitUnlessStopping(r.delay) || r.kind == Response::Kind::Drop) {
            dropConnection(in.remote_port);
            return;
        }
        out.status = r.status;
        for (const auto& [n, v] : r.headers) out.set_header(n, v);
        if (r.kind == Response::Kind::Stream) {
            // The provider runs after this handler has returned, so it holds its own copy of r.
            // For a length of 10 and pieces of 4 bytes it is called at offsets 0, 4 and 8, and the
            // last piece is cut to the 2 bytes left. The pause is skipped before the first piece.
            out.set_content_provider(
                r.streamLength, r.contentType,
                [this, r](std::size_t offset, std::size_t left, httplib::DataSink& sink) {
                    if (offset > 0 && !waitUnlessStopping(r.pause)) return false;
                    const std::string piece = r.piece(offset).substr(0, left);
                    // false closes the connection: an empty piece, a client gone, a stop
                    return !piece.empty() && sink.write(piece.data(), piece.size());
                });
            return;
        }
        out.set_content(r.body, r.contentType.c_str());
    };
    const std::string all = R"(.*)";
    // httplib sends HEAD requests to the Get handlers too. They keep their own method name, so
    // handle() looks them up as "HEAD".
    server_->Get(all, route);
    server_->Post(all, route);
    server_->Put(all, route);
    server_->Patch(all, route);
    server_->Delete(all, route);
    server_->Options(all, route);
    // Idle connections otherwise hold up stop() for the default five seconds.
    server_->set_keep_alive_timeout(1);

    // Binding comes before the thread starts, so port_ is already set when handlers read it
    // without a lock.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test HTTP server: cannot bind to 127.0.0.1");
    thread_ = std::thread([s = server_.get()] { s->listen_after_bind(); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting matters for stop() as well: httplib ignores a stop while the server is not running
    // yet, and the join would then wait on a server that goes on listening.
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            throw std::runtime_error("test HTTP server: did not start listening");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpServer::~HttpServer() {
    stop();
}

// The order counts. The flag is set under the mutex so that no waiter misses the wake-up, and
// waiting handlers must be released before the join, since httplib's listening thread waits for
// its workers. A second call finds no joinable thread, so the destructor may follow an explicit
// stop.
void HttpServer::stop() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Setting a handler again for the same method and path replaces the old one, also while the server
// runs.
void HttpServer::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> g(mutex_);
    handlers_[{method, path}] = std::move(handler);
}

void HttpServer::on(const std::string& method, const std::string& path, Response response) {
    on(method, path, [response](const Request&) { return response; });
}

void HttpServer::onSequence(const std::string& method, const std::string& path,
                            std::vector<Response> responses) {
    if (responses.empty()) throw std::invalid_argument("onSequence needs at least one answer");
    // handle() copies the handler for each call, so the position lives behind a shared pointer
    // that all copies use. With two answers the index runs 0, 1, 1 and so on. An empty list is
    // refused above because size() - 1 would wrap around.
    auto state = std::make_shared<std::pair<std::mutex, std::size_t>>();
    on(method, path, [state, responses = std::move(responses)](const Request&) {
        std::lock_guard<std::mutex> g(state->first);
        const std::size_t i = std::min(state->second++, responses.size() - 1);
        return responses[i];
    });
}

std::vector<Request> HttpServer::requests() const {
    // Returns a copy made under the lock, so the caller can walk it while more requests arrive.
    std::lock_guard<std::mutex> g(mutex_);
    return received_;
}

std::size_t HttpServer::count(const std::string& method, const std::string& path) const {
    std::lock_guard<std::mutex> g(mutex_);
    return std::count_if(received_.begin(), received_.end(),
                         [&](const Request& r) { return r.method == method && r.path == path; });
}

Response HttpServer::handle(const Request& req) {
    // The handler is copied out under the lock but called without it. It may therefore call
    // requests(), count() or on() without deadlock, and a slow one does not hold up other
    // requests.
    Handler handler;
    {
        std::lock_guard<std::mutex> g(mutex_);
        received_.push_back(req);
        const auto it = handlers_.find({req.method, req.path});
        if (it != handlers_.end()) handler = it->second;
    }
    if (!handler) {
        Response notFound;
        notFound.status = 404;
        notFound.contentType = "text/plain";
        return notFound;
    }
    return handler(req);
}

bool HttpServer::waitUnlessStopping(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> g(mutex_);
    // wait_for returns the predicate's value, so a timeout without a stop gives true. The mutex is
    // released while waiting.
    return !stopping_.wait_for(g, d, [this] { return stopped_; });
}

// httplib offers no way to close a connection without answering, so the handler finds the
// connection's socket (local port = ours, peer = the client) and shuts it down; httplib's own
// answer then fails to go out and it closes the socket.
void HttpServer::dropConnection(int peerPort) const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        // Descriptors that are not sockets fail here, and the listening socket, having no peer,
        // fails at the next check.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
        // A client in this same process has a socket with the two ports the other way round, so
        // comparing both picks the server's end. It is shut down but not closed, because httplib
        // still owns the descriptor.
        if (portOf(local) == port_ && portOf(peer) == peerPort) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

}  // namespace testsupport
