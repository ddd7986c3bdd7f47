#include "httpclient/client.h"

#include <memory>

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace httpclient {

const base::Error ErrTimeout = base::Error::make("timed out waiting for the server");
const base::Error ErrBadAddress = base::Error::make("invalid address");

namespace {

// How often a running request looks at its context and its timeout.
constexpr std::chrono::milliseconds PollInterval{20};
// How much of an answer Qt holds that this client has not read yet.
constexpr qint64 ReadBufferBytes = 256 * 1024;

// The system's proxy settings for this manager only, without changing the process-wide default.
class SystemProxyFactory : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

// Errors that Qt reports for an answer that did arrive, only with a status other than 2xx.
// Everything else (connection, TLS, proxy, broken protocol) means there is no usable answer.
bool isStatusError(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::NoError:
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentReSendError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
            return true;
        default:
            return false;
    }
}

}  // namespace

base::Result<Response> Client::send(const base::Context& ctx, const Request& req) const {
    const std::string what = req.method + " " + req.url + ": ";
    if (base::Error err = ctx.err()) return base::Error::wrap(what, err);

    const QUrl url(QString::fromStdString(req.url), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        return base::Error::wrap(what, ErrBadAddress);
    }

    QNetworkRequest qreq(url);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : req.headers) {
        qreq.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }

    QNetworkAccessManager nam;
    nam.setProxyFactory(new SystemProxyFactory);  // the manager takes ownership
    const QByteArray verb = QByteArray::fromStdString(req.method);
    // A bodiless POST still says "Content-Length: 0" (some servers wait for a body otherwise);
    // Qt adds a Content-Type of its own only to a non-empty body that has none.
    const bool bodiless = req.body.empty() && (verb == "GET" || verb == "HEAD");
    std::unique_ptr<QNetworkReply> reply(
        bodiless ? nam.sendCustomRequest(qreq, verb)
                 : nam.sendCustomRequest(qreq, verb, QByteArray::fromStdString(req.body)));
    // Without a limit Qt's network thread reads ahead of us as fast as the server sends, tens of
    // MiB before the body limit below aborts the reply.
    reply->setReadBufferSize(ReadBufferBytes);

    Response out;
    base::Error ended;  // set when the context or the timeout ended the request
    const auto timeoutAt = base::Context::Clock::now() + timeout_;
    out.deadline = timeoutAt;

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const qint64 room = static_cast<qint64>(maxBody_ - out.body.size());
        if (room > 0) out.body += reply->read(room).toStdString();
        if (reply->bytesAvailable() > 0) {
            out.truncated = true;
            reply->abort();  // the rest is never read
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(PollInterval);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (base::Error err = ctx.err()) {
            ended = err;
        } else if (base::Context::Clock::now() >= timeoutAt) {
            ended = ErrTimeout;
        } else {
            return;
        }
        reply->abort();
    });
    if (!reply->isFinished()) {
        poll.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        poll.stop();
    }

    if (ended) return base::Error::wrap(what, ended);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || (!out.truncated && !isStatusError(reply->error()))) {
        return base::Error::make(what + reply->errorString().toStdString());
    }
    out.status = status.toInt();
    if (!out.truncated) {
        const qint64 room = static_cast<qint64>(maxBody_ - out.body.size());
        if (room > 0) out.body += reply->read(room).toStdString();
        out.truncated = reply->bytesAvailable() > 0;
    }
    return out;
}

std::string trimTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace httpclient
