// What a failed git run's output says about the cause. git translates its own texts (English
// and German are matched here); curl's texts, HTTP codes, Windows error codes and the service's
// "remote:" lines read the same in every language.
#include "gitclone/trouble.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string_view>

#include "gitclone/gitclone.h"
#include "gitclone/internal.h"

namespace gitclone {

namespace {

// git's own texts as its German catalog prints them, matched beside the English ones.
constexpr const char* kDeNotValid = "nicht gültig";                        // check-texts: allow
constexpr const char* kDeRedirect = "Basis-URL nicht durch Umleitung";     // check-texts: allow
constexpr const char* kDeAuthFailed = "Authentifizierung fehlgeschlagen";  // check-texts: allow
constexpr const char* kDeHungUp =
    "Die Gegenseite hat unerwartet abgebrochen";                         // check-texts: allow
constexpr const char* kDeEarlyEOF = "zu frühes Dateiende";               // check-texts: allow
constexpr const char* kDeNoSpace = "kein Speicherplatz mehr verfügbar";  // check-texts: allow
constexpr const char* kDeInvalidPath = "Ungültiger Pfad '([^']+)'";      // check-texts: allow

bool has(const std::string& text, std::initializer_list<std::string_view> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::string_view n) { return text.find(n) != std::string::npos; });
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The HTTP status curl or git reports ("The requested URL returned error: 503", "RPC failed;
// HTTP 503 curl 22 …", "Received HTTP code 407 from proxy after CONNECT"), or 0.
int httpStatus(const std::string& text) {
    static const std::regex re(R"((?:returned error:|HTTP|HTTP code) ([1-5][0-9][0-9])\b)");
    std::smatch m;
    return std::regex_search(text, m, re) ? std::stoi(m[1]) : 0;
}

// The first capture of the first pattern found.
std::string named(const std::string& text, std::initializer_list<const char*> patterns) {
    for (const char* p : patterns) {
        std::smatch m;
        if (std::regex_search(text, m, std::regex(p))) return m[1];
    }
    return {};
}

bool certificate(const std::string& text) {
    // Windows' certificate store (Git for Windows with schannel): an untrusted root.
    if (has(text, {"SEC_E_UNTRUSTED_ROOT", "CERT_E_", "0x80090325", "0x800B0109"})) {
        return true;
    }
    const std::string l = lower(text);
    return l.find("certificate") != std::string::npos &&
           has(l, {"verif", "problem", "not ok", "untrusted", "issuer", "self signed",
                   "self-signed", "expired"});
}

}  // namespace

Diagnosis Diagnose(Step step, const std::string& out, std::optional<long long> exitStatus) {
    if (!exitStatus || *exitStatus == 0) return {};
    const int status = httpStatus(out);
    if (status == 407 || has(out, {"Proxy Authentication Required", "Proxy CONNECT aborted"})) {
        return {Trouble::ProxyLogin};
    }
    // Schannel could not ask whether the certificate was revoked: a proxy that inspects TLS often
    // blocks the revocation lists. Before the untrusted certificate, which it would also match.
    if (has(out, {"CRYPT_E_NO_REVOCATION_CHECK", "CRYPT_E_REVOCATION_OFFLINE", "0x80092012",
                  "0x80092013"}) ||
        lower(out).find("unable to check revocation") != std::string::npos) {
        return {Trouble::RevocationCheck};
    }
    if (certificate(out)) return {Trouble::Certificate};
    // A page instead of git's answer, or a redirect to a page elsewhere.
    if ((has(out, {"info/refs"}) && has(out, {"not valid", kDeNotValid})) ||
        has(out, {"unable to update url base from redirection", kDeRedirect})) {
        return {Trouble::SignInPage};
    }
    if (status == 401 || status == 403 ||
        has(out, {"Authentication failed", kDeAuthFailed, "could not read Username",
                  "could not read Password"})) {
        return {Trouble::AccessDenied};
    }
    if (status >= 500) return {Trouble::ServiceUnavailable};
    if (has(out, {"Could not resolve host", "Couldn't resolve host", "Could not resolve proxy",
                  "Couldn't resolve proxy", "Failed to connect", "Couldn't connect to server",
                  "Connection refused", "Connection timed out", "Network is unreachable",
                  "No route to host", "Resolving timed out"})) {
        return {Trouble::Offline};
    }
    if (has(out, {"Empty reply from server", "Connection reset", "Connection was reset",
                  "transfer closed with outstanding read data", "Recv failure", "Send failure",
                  "Operation timed out", "the remote end hung up unexpectedly", kDeHungUp,
                  "early EOF", kDeEarlyEOF, "unexpected disconnect", "HTTP/2 stream"})) {
        return {Trouble::ConnectionLost};
    }
    if (step == Step::Push &&
        (status == 413 ||
         has(out, {"[remote rejected]", "pre-receive hook declined", "protected branch"}))) {
        return {Trouble::UploadRefused};
    }
    if (has(out, {"No space left on device", kDeNoSpace, "not enough space on the disk",
                  "Disk quota exceeded"})) {
        return {Trouble::DiskFull};
    }
    // Git for Windows cannot replace or delete a file another program holds open.
    if (std::string file = named(out, {R"(Unlink of file '([^']+)' failed)",
                                       R"(Rename from '[^']+' to '([^']+)' failed)",
                                       R"(Deletion of directory '([^']+)' failed)",
                                       R"(unable to unlink(?: old)? '([^']+)': Permission denied)",
                                       R"(unable to create file ([^\n:]+): Permission denied)"});
        !file.empty()) {
        return {Trouble::FileInUse, file};
    }
    // core.protectNTFS and Git for Windows refuse names such as "aux.txt" or "a:b".
    if (std::string file = named(out, {R"(invalid path '([^']+)')", kDeInvalidPath,
                                       R"(cannot create directory at '([^']+)')"});
        !file.empty()) {
        return {Trouble::InvalidFileName, file};
    }
    return {};
}

const char* troubleName(Trouble trouble) {
    // In the order of Trouble.
    static constexpr const char* kNames[] = {
        "unknown cause",          "no connection",           "connection lost",
        "service unavailable",    "network sign-in page",    "access refused",
        "proxy login wanted",     "certificate not trusted", "upload refused",
        "no space left",          "file held open",          "file name Windows cannot store",
        "revocation check failed"};
    static_assert(std::size(kNames) == static_cast<size_t>(Trouble::RevocationCheck) + 1);
    return kNames[static_cast<size_t>(trouble)];
}

bool Transient(Trouble trouble) {
    return trouble == Trouble::ConnectionLost || trouble == Trouble::ServiceUnavailable;
}

}  // namespace gitclone
