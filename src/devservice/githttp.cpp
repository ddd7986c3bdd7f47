/*
 * Bridges HTTP requests to git's own http-backend program, one process per request. A request
 * passes through serve(): credentials are checked, the request is translated into CGI environment
 * variables, its body goes to the program's standard input, and applyCgiOutput() turns the
 * program's output back into a response. Each call blocks its server thread until the backend ends
 * or the time limit strikes, and request and answer are held in memory as a whole. The handlers
 * share nothing but a copy of the options.
 */
#include "devservice/githttp.h"

#include <httplib.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "base/process.h"
#include "base/trim.h"

namespace devservice {
namespace {

// A push of a large repository over a slow line may take a while; a hung backend must not
// hold a server thread for ever.
constexpr int kBackendTimeoutMs = 10 * 60 * 1000;

void logLine(const GitHttpOptions& options, const std::string& line) {
    // Calling an empty std::function would throw.
    if (options.log) options.log(line);
}

// Compares two secrets in time that depends only on their lengths, not on where they differ.
bool sameSecret(std::string_view a, std::string_view b) {
    // The length check must feed into diff, because missing bytes count as 0 below. "ab" against
    // "ab" plus a zero byte gives 0 in all three rounds, and only the starting 1 makes them
    // differ.
    unsigned diff = a.size() == b.size() ? 0 : 1;
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // OR keeps every difference found so far, and there is no early exit that would reveal its
        // position.
        diff |= static_cast<unsigned>(ca ^ cb);
    }
    return diff == 0;
}

bool authorized(const httplib::Request& req, const GitHttpOptions& options) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "basic ";
    // The scheme with its space is 6 characters, so a header of 6 or fewer holds no credentials.
    // This check also keeps the index in the loop below within the header.
    if (header.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) return false;
    }
    // By default Qt skips characters that are not Base64. With this flag such a header is rejected
    // instead.
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(header.substr(scheme.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    const std::string pair = decoded.decoded.toStdString();
    // The first colon separates the halves, so a password may contain colons: "demo:a:b" gives
    // user "demo" and password "a:b".
    const size_t colon = pair.find(':');
    if (colon == std::string::npos) return false;
    // Both halves are always compared, so a wrong user name takes as long as a wrong password.
    const bool userOk = sameSecret(std::string_view(pair).substr(0, colon), options.user);
    const bool passwordOk = sameSecret(std::string_view(pair).substr(colon + 1), options.password);
    return userOk && passwordOk;
}

// Returns the query as it was sent, without decoding, which is the form CGI expects.
// "/git/a.git/info/refs?service=git-upload-pack" gives "service=git-upload-pack".
std::string queryOf(const httplib::Request& req) {
    const size_t q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

// The body is never empty, so the server's error handler in devservice.cpp leaves this answer
// alone.
void plainError(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Turns the CGI program's output (headers, blank line, body) into the HTTP answer.
bool applyCgiOutput(const QByteArray& out, httplib::Response& res) {
    // The header block may end with CRLF or bare LF line ends, and the earlier separator wins,
    // because the body can contain the other one. In "A: 1\n\nx\r\n\r\n" the LF pair is at 4 and
    // the CRLF pair at 7, so the body starts at 6.
    qsizetype end = out.indexOf("\r\n\r\n");
    qsizetype bodyStart = end + 4;
    const qsizetype lfEnd = out.indexOf("\n\n");
    if (lfEnd >= 0 && (end < 0 || lfEnd < end)) {
        end = lfEnd;
        bodyStart = lfEnd + 2;
    }
    if (end < 0) return false;

    int status = 200;
    std::string contentType = "application/octet-stream";
    for (QByteArray line : out.left(end).split('\n')) {
        // Trimming also removes the CR that splitting at LF leaves behind.
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon (-1) and lines with an empty name (0).
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const std::string value = line.mid(colon + 1).trimmed().toStdString();
        if (name.compare("Status", Qt::CaseInsensitive) == 0) {
            // atoi() stops at the first non-digit, so "404 Not Found" gives 404. Text without a
            // leading number gives 0 and is rejected by the range check. Without a Status line the
            // answer stays 200.
            status = std::atoi(value.c_str());
            if (status < 100 || status > 599) return false;
        } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            contentType = value;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) {
            res.set_header(name.toStdString(), value);
        }
    }
    res.status = status;
    const QByteArray body = out.mid(bodyStart);
    // The length is passed explicitly, since pack data may contain zero bytes.
    res.set_content(body.constData(), static_cast<size_t>(body.size()), contentType.c_str());
    return true;
}

// Names the two data-carrying requests in words. Others appear as method, path and query, which
// shows which service a reference listing was for.
std::string describe(const httplib::Request& req, const std::string& repo,
                     const std::string& rest) {
    if (req.method == "POST" && rest == "/git-receive-pack") return "Push nach " + repo;
    if (req.method == "POST" && rest == "/git-upload-pack") return "Abruf aus " + repo;
    const std::string query = queryOf(req);
    return req.method + " " + repo + rest + (query.empty() ? "" : "?" + query);
}

void serve(const GitHttpOptions& options, const httplib::Request& req, httplib::Response& res) {
    const std::string repo = req.matches[1];
    const std::string rest = req.matches[2];
    if (!authorized(req, options)) {
        res.set_header("WWW-Authenticate", "Basic realm=\"tidewillow git\"");
        plainError(res, 401, "Anmeldung erforderlich");
        // git asks without credentials first and sends them only after this challenge.
        const bool sentCredentials = req.has_header("Authorization");
        logLine(options, "git: " + describe(req, repo, rest) +
                             (sentCredentials ? " abgewiesen: falsche Zugangsdaten (401)"
                                              : ": Zugangsdaten angefordert (401)"));
        return;
    }
    // Refuses ".." anywhere in the rest before it becomes part of PATH_INFO, even inside a longer
    // name such as "/a..b".
    if (rest.find("..") != std::string::npos) {
        plainError(res, 404, "Nicht gefunden");
        return;
    }
    const auto git = base::lookPath("git");
    if (!git) {
        plainError(res, 500, "git ist auf dem Server nicht installiert");
        logLine(options, "git: git nicht gefunden");
        return;
    }

    // Starts from the service's own environment, so PATH and the like remain. The variables
    // removed below could point git at another repository or add settings, for instance when the
    // service was started from a git hook.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* inherited :
         {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG_PARAMETERS"}) {
        env.remove(QString::fromLatin1(inherited));
    }
    // The backend joins GIT_PROJECT_ROOT and PATH_INFO to find the repository. GIT_HTTP_EXPORT_ALL
    // is needed because seeding creates no export marker file in the repositories.
    const auto set = [&env](const char* name, const std::string& value) {
        env.insert(QString::fromLatin1(name), QString::fromStdString(value));
    };
    set("GIT_PROJECT_ROOT", options.root);
    set("GIT_HTTP_EXPORT_ALL", "1");
    set("GATEWAY_INTERFACE", "CGI/1.1");
    set("SERVER_PROTOCOL", req.version);
    set("REMOTE_USER", options.user);
    set("REMOTE_ADDR", req.remote_addr);
    set("REQUEST_METHOD", req.method);
    set("PATH_INFO", "/" + repo + rest);
    set("QUERY_STRING", queryOf(req));
    set("CONTENT_TYPE", req.get_header_value("Content-Type"));
    // The HTTP server has already inflated a gzip request body, so the backend gets the plain
    // body, its real length, and no HTTP_CONTENT_ENCODING.
    set("CONTENT_LENGTH", std::to_string(req.body.size()));
    // Clients ask for a newer protocol version with this header. Without the variable the backend
    // would answer in the old one.
    if (req.has_header("Git-Protocol"))
        set("HTTP_GIT_PROTOCOL", req.get_header_value("Git-Protocol"));

    // The waitFor functions work without an event loop, which the HTTP server's threads do not
    // have.
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProgram(QString::fromStdString(*git));
    // Authenticated users may push; the backend otherwise only decides by REMOTE_USER.
    proc.setArguments({"-c", "http.receivepack=true", "http-backend"});
    proc.start();
    if (!proc.waitForStarted()) {
        plainError(res, 500, "git http-backend konnte nicht gestartet werden");
        logLine(options, "git: http-backend startet nicht: " + proc.errorString().toStdString());
        return;
    }
    // write() only fills a buffer. The data flows while waitForFinished() runs, which also
    // collects the output, so a full pipe cannot block the backend. Closing the channel gives it
    // end of input once the buffer is sent.
    proc.write(req.body.data(), static_cast<qint64>(req.body.size()));
    proc.closeWriteChannel();
    if (!proc.waitForFinished(kBackendTimeoutMs)) {
        proc.kill();
        // Waits for the killed process to be gone before proc is destroyed.
        proc.waitForFinished();
        plainError(res, 504, "git http-backend antwortet nicht");
        logLine(options,
                "git: " + describe(req, repo, rest) + ": http-backend abgebrochen (Zeitlimit)");
        return;
    }
    // The backend's error text goes to the log only, not to the client.
    const std::string stderrText = base::trimSpace(proc.readAllStandardError().toStdString());
    if (!applyCgiOutput(proc.readAllStandardOutput(), res)) {
        // This sets res.status, so the log line below reports 502.
        plainError(res, 502, "ungültige Antwort von git http-backend");
    }
    logLine(options, "git: " + describe(req, repo, rest) + " (" + std::to_string(res.status) + ")" +
                         (stderrText.empty() ? "" : ": " + stderrText));
}

}  // namespace

void mountGitHttp(httplib::Server& server, const GitHttpOptions& options) {
    // A repository name has no slash and starts with a letter or digit, so it lies directly under
    // the root. "/git/a.git/info/refs" gives "a.git" and "/info/refs"; the second part always
    // begins with a slash.
    const std::string pattern = R"(/git/([A-Za-z0-9][A-Za-z0-9._-]*\.git)(/.*))";
    // Copies the options, so the caller may pass a temporary, as DevService::start() does.
    const auto handler = [options](const httplib::Request& req, httplib::Response& res) {
        serve(options, req, res);
    };
    server.Get(pattern, handler);
    server.Post(pattern, handler);
}

}  // namespace devservice
