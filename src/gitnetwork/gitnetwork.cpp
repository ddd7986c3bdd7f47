/*
 * Works out which http.* entries a git transfer is given, purely from the values passed in.
 * UserSettingsFrom boils the user's config listing and environment down to two flags, and
 * ProxyForHttps picks one proxy out of a Windows list. ForTransfer then turns system settings into
 * entries, leaving out those the flags claim.
 */
#include "gitnetwork/gitnetwork.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace gitnetwork {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

ConfigList ForTransfer(const SystemSettings& system, const UserSettings& user) {
    ConfigList out;
    // The two choices are independent: a user's own proxy does not keep the certificate store from
    // being used, nor the reverse.
    if (system.certificateStore && !user.certificates)
        out.emplace_back("http.sslBackend", "schannel");
    if (system.proxy && !system.proxy->empty() && !user.proxy) {
        out.emplace_back("http.proxy", *system.proxy);
    }
    return out;
}

UserSettings UserSettingsFrom(
    const std::string& httpConfig,
    const std::function<std::optional<std::string>(const std::string&)>& env) {
    UserSettings user;
    std::istringstream lines(httpConfig);
    std::string line;
    while (std::getline(lines, line)) {
        // "name value"; git prints section and key in lower case, a URL part as written.
        const std::string name = lower(line.substr(0, line.find(' ')));
        // The leading dot makes the whole key match, so "http.proxyauthmethod" does not count as a
        // proxy. Only the name decides, so an entry with an empty value counts too.
        if (endsWith(name, ".sslbackend") || endsWith(name, ".sslcainfo") ||
            endsWith(name, ".sslcapath")) {
            user.certificates = true;
        }
        if (endsWith(name, ".proxy")) user.proxy = true;
    }
    // Unlike a config entry, a variable that is blank counts as not set.
    const auto set = [&](const char* name) {
        const auto value = env(name);
        return value && !trimmed(*value).empty();
    };
    if (set("GIT_SSL_CAINFO") || set("GIT_SSL_CAPATH")) user.certificates = true;
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        if (set(name)) user.proxy = true;
    }
    return user;
}

std::optional<std::string> ProxyForHttps(const std::string& proxyServer) {
    std::optional<std::string> http;
    std::optional<std::string> any;
    std::istringstream parts(proxyServer);
    std::string part;
    while (std::getline(parts, part, ';')) {
        part = trimmed(part);
        if (part.empty()) continue;
        const auto eq = part.find('=');
        if (eq == std::string::npos) {
            if (!any) any = part;
            continue;
        }
        const std::string scheme = lower(trimmed(part.substr(0, eq)));
        const std::string value = trimmed(part.substr(eq + 1));
        if (value.empty()) continue;
        // An https entry wins wherever it stands, so "a:80;https=b:443" gives "b:443".
        if (scheme == "https") return value;
        if (scheme == "http" && !http) http = value;
    }
    // An entry without a scheme beats "http=": "http=a:80;c:8080" gives "c:8080".
    return any ? any : http;
}

}  // namespace gitnetwork
