#include "cannedserver.h"

#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

namespace gittest {

namespace {

// Self-signed for 127.0.0.1, valid until 2126; made once with openssl for these tests.
constexpr const char* kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUM6BCammNAJX4MmM5tcQ0KOd55ZAwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNzIzMzUwNFoYDzIxMjYxMTIz
MjMzNTA0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATWSWI9VKqE1+6Ni56u3x2CG5jz0KHbmixN5LwyHbcB0ALGGewOYrnh
/yiL4jlWM5rB5AxTf9iu5YcYo1olRMhno2QwYjAdBgNVHQ4EFgQUgg7zrbar6gWp
CH/grHHC78dyYZ8wHwYDVR0jBBgwFoAUgg7zrbar6gWpCH/grHHC78dyYZ8wDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IQC5POgZ1s3qm5aAKd5Tml4IhtIbjXHZ7DLoYsjlGJ1uYwIgaCIxdGFnWM0VYT1f
faJrKgI4Jzvt2hpK/zrEy5+Nkn0=
-----END CERTIFICATE-----
)";
constexpr const char* kKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgkPlT7vLenLCnMvYu
wMku23y1bsif05Hy8Yzn39eht0mhRANCAATWSWI9VKqE1+6Ni56u3x2CG5jz0KHb
mixN5LwyHbcB0ALGGewOYrnh/yiL4jlWM5rB5AxTf9iu5YcYo1olRMhn
-----END PRIVATE KEY-----
)";

}  // namespace

QByteArray CannedServer::answer(const QByteArray& statusLine, const QByteArray& body,
                                const QByteArray& contentType, const QByteArray& extraHeaders) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders +
           "Connection: close\r\n\r\n" + body;
}

CannedServer::CannedServer(QByteArray answer, bool tls) : answer_(std::move(answer)), tls_(tls) {
    thread_.reset(QThread::create([this] {
        std::unique_ptr<QTcpServer> server;
        if (tls_) {
            auto ssl = std::make_unique<QSslServer>();
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
            conf.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
            ssl->setSslConfiguration(conf);
            server = std::move(ssl);
        } else {
            server = std::make_unique<QTcpServer>();
        }
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, [&] {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                    *received += socket->readAll();
                    if (!received->contains("\r\n\r\n")) return;
                    received->clear();
                    ++requests_;
                    if (!answer_.isEmpty()) socket->write(answer_);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server->listen(QHostAddress::LocalHost, 0);
        port_ = server->serverPort();
        listening_.release();
        QEventLoop loop;
        loop.exec();
    }));
    thread_->start();
    listening_.acquire();
}

CannedServer::~CannedServer() {
    thread_->quit();
    thread_->wait();
}

std::string CannedServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/" +
           path;
}

int refusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace gittest
