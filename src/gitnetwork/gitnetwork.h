// gitnetwork: what the app's own git transfers get so that they pass a company network the way
// the system's own connections do (Windows' certificate store, the system's proxy), and only
// where the user's git configuration says nothing of its own. Qt-free.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gitnetwork {

// What the operating system's settings offer.
struct SystemSettings {
    // git can check certificates against the system's store (Windows: schannel).
    bool certificateStore = false;
    // The proxy for https connections ("host:port" or a URL); none: direct.
    std::optional<std::string> proxy;
};

// What the user's git configuration and environment already decide.
struct UserSettings {
    bool certificates = false;  // http.sslBackend, http.sslCAInfo/sslCAPath or GIT_SSL_CAINFO
    bool proxy = false;         // http.proxy or https_proxy/all_proxy in the environment
};

// Configuration entries (name, value) for one git transfer.
using ConfigList = std::vector<std::pair<std::string, std::string>>;

// What a transfer gets: the system's certificate store and proxy, each only where the user's
// own setting does not decide it.
ConfigList ForTransfer(const SystemSettings& system, const UserSettings& user);

// The user's settings from `git config --get-regexp ^http\.` output (also URL-specific entries
// such as http.https://host/.proxy) and the environment (env: a variable's value, if set).
UserSettings UserSettingsFrom(
    const std::string& httpConfig,
    const std::function<std::optional<std::string>(const std::string&)>& env);

// The https proxy of a Windows proxy list: "host:port" for every protocol, or
// "http=a:80;https=b:443" per protocol (https, else http); none when it names neither.
std::optional<std::string> ProxyForHttps(const std::string& proxyServer);

// This machine's settings: on Windows the user's Internet Settings (an enabled ProxyServer), else
// WinHTTP's own proxy; nothing elsewhere.
SystemSettings ReadSystemSettings();

#ifdef _WIN32
// The same, from the Internet Settings under `internetSettingsKey` below HKEY_CURRENT_USER (the
// seam the Windows test uses), with WinHTTP's proxy when withWinHttp.
SystemSettings ReadSystemSettingsFrom(const std::wstring& internetSettingsKey, bool withWinHttp);
#endif

}  // namespace gitnetwork
