#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

// One request as the server received it.
struct Request {
    std::string method;
    std::string path;  // without the query
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (compared without regard to case), or "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// What the server does with a request.
struct Response {
    enum class Kind {
        Answer,  // send status, headers and body (after `delay`)
        Hang,    // never answer; the handler returns only when the server stops
        Drop,    // close the connection without any answer (after `delay`)
        Stream,  // send status and headers, then a body made piece by piece (see streamed())
    };

    Response(int status = 200, std::string body = {}, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
    static Response hang() { return ofKind(Kind::Hang); }
    static Response drop() { return ofKind(Kind::Drop); }
    // A body of `length` bytes that is never held whole: piece(offset) gives the bytes from
    // offset on (cut to what is left), `pause` is waited between two pieces. An empty piece
    // closes the connection before the body is complete. Sending ends when the client goes.
    static Response streamed(int status, std::size_t length,
                             std::function<std::string(std::size_t offset)> piece,
                             std::chrono::milliseconds pause = {}) {
        Response r(status);
        r.kind = Kind::Stream;
        r.streamLength = length;
        r.piece = std::move(piece);
        r.pause = pause;
        return r;
    }

    // Copies with one more header / with a delay before the answer or the drop.
    Response withHeader(std::string name, std::string value) const {
        Response r = *this;
        r.headers.emplace_back(std::move(name), std::move(value));
        return r;
    }
    Response after(std::chrono::milliseconds d) const {
        Response r = *this;
        r.delay = d;
        return r;
    }

    int status;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    // Waited before answering or dropping; ends early when the server stops.
    std::chrono::milliseconds delay{0};
    Kind kind = Kind::Answer;
    // Kind::Stream only.
    std::size_t streamLength = 0;
    std::function<std::string(std::size_t offset)> piece;
    std::chrono::milliseconds pause{0};

  private:
    static Response ofKind(Kind k) {
        Response r;
        r.kind = k;
        return r;
    }
};

using Handler = std::function<Response(const Request&)>;

// A real HTTP server on 127.0.0.1 with an ephemeral port, for tests of anything that talks HTTP.
// Handlers are set per method and exact path; a request without one is answered 404 with an
// empty body. Every request is recorded before its handler runs. Handlers run on the server's
// threads, so what they capture must be safe to use from there.
class HttpServer {
  public:
    HttpServer();  // listening on return
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // "http://127.0.0.1:<port>", no trailing "/".
    std::string baseUrl() const;
    int port() const { return port_; }

    void on(const std::string& method, const std::string& path, Handler handler);
    // A fixed answer for every such request.
    void on(const std::string& method, const std::string& path, Response response);
    // The answers in turn; the last one repeats once the list is used up.
    void onSequence(const std::string& method, const std::string& path,
                    std::vector<Response> responses);

    // Everything received so far, in order of arrival.
    std::vector<Request> requests() const;
    // How many requests reached this method and path.
    std::size_t count(const std::string& method, const std::string& path) const;

    // Ends waiting and hanging handlers, then stops listening. Called by the destructor.
    void stop();

  private:
    Response handle(const Request& req);
    // Waits up to d; false when the server stops first.
    bool waitUnlessStopping(std::chrono::milliseconds d);
    void dropConnection(int peerPort) const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::map<std::pair<std::string, std::string>, Handler> handlers_;
    std::vector<Request> received_;
};

}  // namespace testsupport
