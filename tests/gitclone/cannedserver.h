#pragma once

#include <QByteArray>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>
#include <string>

namespace gittest {

// A loopback server that answers every request with the same bytes, the way failing networks
// do: a service in maintenance, a network's sign-in page, a proxy that wants a login. An empty
// answer closes the connection without a word. With tls, it speaks HTTPS (QSslServer) with a
// self-signed certificate no client trusts. Runs in a thread of its own with its own event loop.
class CannedServer {
  public:
    explicit CannedServer(QByteArray answer, bool tls = false);
    ~CannedServer();
    CannedServer(const CannedServer&) = delete;
    CannedServer& operator=(const CannedServer&) = delete;

    // "http(s)://127.0.0.1:<port>/<path>".
    std::string url(const std::string& path) const;
    int requests() const { return requests_; }

    // An HTTP answer with status line, a plain-text or HTML body, and "Connection: close".
    static QByteArray answer(const QByteArray& statusLine, const QByteArray& body,
                             const QByteArray& contentType = "text/plain",
                             const QByteArray& extraHeaders = {});

  private:
    QByteArray answer_;
    bool tls_;
    std::unique_ptr<QThread> thread_;
    QSemaphore listening_;
    std::atomic<int> port_{0};
    std::atomic<int> requests_{0};
};

// A loopback port nothing listens on.
int refusedPort();

}  // namespace gittest
