#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "gitclone/internal.h"

namespace gitclone {

namespace {

// Only the one git run that gets these sees the credentials.
constexpr const char* kUserVar = "TIDEWILLOW_GIT_USERNAME";
constexpr const char* kPasswordVar = "TIDEWILLOW_GIT_PASSWORD";

// A credential helper as a shell snippet: git runs "!" helpers through its own sh (git for
// Windows ships one), so nothing has to be installed or found, and the snippet holds only the
// names of the variables, never the values. It answers "get" and ignores "store" and "erase".
constexpr const char* kHelper =
    "!f() { if test \"$1\" = get; then printf 'username=%s\\npassword=%s\\n' "
    "\"$TIDEWILLOW_GIT_USERNAME\" \"$TIDEWILLOW_GIT_PASSWORD\"; fi; }; f";

base::Error invalidURL(Step step, URLProblem problem, const std::string& detail = {}) {
    return gitError(step, Failure::InvalidURL, stripUserInfo(detail), {}, problem);
}

// 127.0.0.0/8 written as four decimal numbers, ::1 and localhost: a password sent there in the
// clear never leaves the machine.
bool loopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (host == QLatin1String("::1")) return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok, 10);
        if (!ok || n < 0 || n > 255 || part.isEmpty() || part.size() > 3) return false;
    }
    return parts.front().toInt() == 127;
}

// "scheme://authority" of a URL that has both.
std::string origin(const std::string& url) {
    const size_t begin = url.find("://") + 3;
    return url.substr(0, std::min(url.find_first_of("/?#", begin), url.size()));
}

}  // namespace

std::string NormalizeURL(const std::string& raw) {
    if (raw.find("://") == std::string::npos && raw.find('@') == std::string::npos)
        return "https://" + raw;
    return raw;
}

std::string stripUserInfo(const std::string& text) {
    // Greedy up to the last "@" before the path, so an unencoded "@" in a password goes too.
    static const QRegularExpression re(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^\s/?#]*@)"));
    return QString::fromStdString(text).replace(re, QStringLiteral("\\1")).toStdString();
}

base::Result<AuthenticatedRemote> authenticatedURL(Step step, const std::string& raw,
                                                   const Credentials& creds) {
    const std::string normalized = NormalizeURL(raw);
    if (!normalized.empty() && normalized.front() == '-') {
        return invalidURL(step, URLProblem::OptionLike, normalized);
    }
    if (creds.Password.empty()) return AuthenticatedRemote{normalized, {}};

    const QUrl parsed(QString::fromStdString(normalized), QUrl::StrictMode);
    if (!parsed.isValid()) {
        // Only the reason: Qt appends the URL's parts, user-info included.
        const QString reason = parsed.errorString();
        return invalidURL(step, URLProblem::Unparseable,
                          reason.left(reason.indexOf(QLatin1String("; source was"))).toStdString());
    }
    if (parsed.scheme().isEmpty() || parsed.host().isEmpty()) {
        return invalidURL(step, URLProblem::NoSchemeOrHost, normalized);
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("https") &&
        !(scheme == QLatin1String("http") && loopback(parsed.host()))) {
        return invalidURL(step, URLProblem::CredentialsUnprotected, normalized);
    }

    AuthenticatedRemote remote;
    remote.url = stripUserInfo(normalized);
    // The helper is bound to this scheme, host and port: git asks it for nothing else, not even
    // after a redirect to another host. Clearing the list first keeps the user's own helpers
    // from being asked, or told to store this password.
    remote.env = {
        {"GIT_CONFIG_COUNT", "2"},
        {"GIT_CONFIG_KEY_0", "credential.helper"},
        {"GIT_CONFIG_VALUE_0", ""},
        {"GIT_CONFIG_KEY_1", "credential." + origin(remote.url) + ".helper"},
        {"GIT_CONFIG_VALUE_1", kHelper},
        {kUserVar, creds.Username},
        {kPasswordVar, creds.Password},
    };
    return remote;
}

}  // namespace gitclone
