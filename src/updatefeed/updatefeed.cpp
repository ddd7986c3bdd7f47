/*
 * Decides whether the release feed offers something newer than the running program. Check() tests
 * the feed's address, the status, the record, the version and the download address in this order
 * and stops at the first failure. It leans on compareVersions() for the order of versions and on
 * allowedAddress() for both addresses.
 */
#include "updatefeed/updatefeed.h"

#include <QUrl>
#include <vector>

#include "apierror/jsonread.h"

namespace updatefeed {

namespace {

// Splits "1.2.10" into {1, 2, 10}. Each part needs a digit, so "", "1.", "1..2" and "v1" all give
// nullopt.
std::optional<std::vector<long>> parts(const std::string& v) {
    if (v.empty() || v.size() > 64) return std::nullopt;
    std::vector<long> out;
    std::size_t at = 0;
    while (true) {
        std::size_t end = at;
        while (end < v.size() && v[end] >= '0' && v[end] <= '9') ++end;
        // At most nine digits: 999999999 fits even a 32-bit long, so stol cannot throw for
        // overflow.
        if (end == at || end - at > 9) return std::nullopt;
        out.push_back(std::stol(v.substr(at, end - at)));
        if (end == v.size()) return out;
        if (v[end] != '.') return std::nullopt;
        at = end + 1;
    }
}

}  // namespace

bool allowedAddress(const std::string& url) {
    // StrictMode makes a malformed address invalid instead of repairing it.
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QStringLiteral("https")) return true;
    // host() returns an IPv6 address without brackets, hence "::1" below. Whole names are
    // compared, so a longer name that starts with "localhost" does not match.
    const QString host = u.host().toLower();
    return scheme == QStringLiteral("http") &&
           (host == QStringLiteral("127.0.0.1") || host == QStringLiteral("::1") ||
            host == QStringLiteral("localhost"));
}

std::optional<int> compareVersions(const std::string& a, const std::string& b) {
    auto pa = parts(a);
    auto pb = parts(b);
    if (!pa || !pb) return std::nullopt;
    // Pads the shorter list with zeros, so "1.2" equals "1.2.0". Numbers are compared, not
    // characters: "1.10" is greater than "1.9".
    const std::size_t n = std::max(pa->size(), pb->size());
    pa->resize(n, 0);
    pb->resize(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if ((*pa)[i] != (*pb)[i]) return (*pa)[i] < (*pb)[i] ? -1 : 1;
    }
    return 0;
}

base::Result<std::optional<Release>> Check(const base::Context& ctx, const httpclient::Client& http,
                                           const std::string& feedURL, const std::string& current) {
    if (!allowedAddress(feedURL)) {
        return base::Error::make("feed address is neither https nor loopback http");
    }
    auto answer = http.send(ctx, {"GET", feedURL, {{"Accept", "application/json"}}, {}});
    if (!answer.ok()) return answer.error();
    if (answer->status != 200) {
        return base::Error::make("feed answered with status " + std::to_string(answer->status));
    }
    Release release;
    if (base::Error err = apierror::readAnswer(ctx, *answer, [&](apierror::Fields& f) {
            f.text("version", release.version).text("url", release.url);
        })) {
        return base::Error::wrap("feed not readable: ", err);
    }
    const auto order = compareVersions(release.version, current);
    if (!order) return base::Error::make("feed version is not a version: " + release.version);
    // Equal or older is a success with an empty optional; the download address is not examined
    // then.
    if (*order <= 0) return std::optional<Release>{};
    if (!allowedAddress(release.url)) {
        return base::Error::make("feed download address is neither https nor loopback http");
    }
    return std::optional<Release>{std::move(release)};
}

}  // namespace updatefeed
