// The project URL as the service or the user wrote it, through normalisation, the removal of
// user-info, and the preparation of a git run with credentials. Properties:
// - no user-info is left in a text after stripUserInfo (removing again changes nothing);
// - the URL for git's command line has no user-info when credentials are handed over, and the
//   password appears only in its own environment entry;
// - an error never depends on the password, so it cannot show it.

#include <QString>
#include <QUrl>

#include "fuzzcheck.h"
#include "gitclone/internal.h"

namespace {

bool roundTripsThroughQString(const std::string& s) {
    return QString::fromStdString(s).toStdString() == s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> in = fuzz::fields(data, size, 3);
    const std::string& raw = in[0];
    const gitclone::Credentials creds{in[1], in[2]};

    const std::string normalized = gitclone::NormalizeURL(raw);
    const bool bare = raw.find("://") == std::string::npos && raw.find('@') == std::string::npos;
    FUZZ_CHECK(normalized == (bare ? "https://" + raw : raw), fuzz::show(normalized));

    const std::string stripped = gitclone::stripUserInfo(raw);
    FUZZ_CHECK(gitclone::stripUserInfo(stripped) == stripped,
               fuzz::show(raw) + " → " + fuzz::show(stripped));
    if (raw.find('@') == std::string::npos && roundTripsThroughQString(raw)) {
        FUZZ_CHECK(stripped == raw, fuzz::show(raw) + " → " + fuzz::show(stripped));
    }

    const auto remote = gitclone::authenticatedURL(gitclone::Step::Clone, raw, creds);
    if (!remote.ok()) {
        const std::string message = remote.error().message();
        const auto* failure = remote.error().as<gitclone::GitError>();
        FUZZ_CHECK(failure && failure->failure == gitclone::Failure::InvalidURL, message);
        if (!creds.Password.empty()) {
            const auto other =
                gitclone::authenticatedURL(gitclone::Step::Clone, raw, {creds.Username, "x"});
            FUZZ_CHECK(!other.ok() && other.error().message() == message,
                       "the error depends on the password: " + message);
        }
        return 0;
    }

    FUZZ_CHECK(remote->url.empty() || remote->url.front() != '-', fuzz::show(remote->url));
    if (creds.Password.empty()) {
        FUZZ_CHECK(remote->url == normalized && remote->env.empty(), fuzz::show(remote->url));
        return 0;
    }

    FUZZ_CHECK(gitclone::stripUserInfo(remote->url) == remote->url, fuzz::show(remote->url));
    const QUrl url(QString::fromStdString(remote->url), QUrl::StrictMode);
    FUZZ_CHECK(url.userInfo().isEmpty(), fuzz::show(raw) + " → " + fuzz::show(remote->url) +
                                             " keeps user-info " + url.userInfo().toStdString());
    bool passwordSeen = false;
    for (const auto& [name, value] : remote->env) {
        if (name == "TIDEWILLOW_GIT_PASSWORD") {
            FUZZ_CHECK(value == creds.Password, "password entry");
            passwordSeen = true;
        } else if (name.rfind("credential.", 0) == 0 || name.rfind("GIT_CONFIG_KEY_", 0) == 0) {
            // The helper's key names the origin; it must not carry user-info either.
            FUZZ_CHECK(
                value.find('@') == std::string::npos || gitclone::stripUserInfo(value) == value,
                fuzz::show(value));
        }
    }
    FUZZ_CHECK(passwordSeen, "no password entry");
    return 0;
}
