// The system's proxy on Windows: the user's Internet Settings first (what the browser and the
// app's own connections use), WinHTTP's machine-wide setting (netsh winhttp) after it.
#include <windows.h>
// after windows.h, which it builds on
#include <winhttp.h>

#include "base/wide_win.h"
#include "gitnetwork/gitnetwork.h"

namespace gitnetwork {

namespace {

// Relative to HKEY_CURRENT_USER, under which internetSettingsProxy opens it.
constexpr const wchar_t* kInternetSettings =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Asks for the size first, then reads into a buffer of that size. The size is in bytes and
// includes the terminator: "ab" gives 6 bytes, so 3 characters. A missing value, another type or a
// value that grew between the two calls gives nullopt.
std::optional<std::wstring> readString(HKEY key, const wchar_t* name) {
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t)) {
        return std::nullopt;
    }
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Drops the terminator, which would otherwise count as part of the string.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

std::optional<std::string> internetSettingsProxy(const std::wstring& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // From here on the key is open, so every path must reach RegCloseKey below.
    std::optional<std::string> proxy;
    DWORD enabled = 0;
    DWORD size = sizeof(enabled);
    // ProxyServer can stay stored while the proxy is switched off, so ProxyEnable decides whether
    // it is read.
    if (RegGetValueW(key, nullptr, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &enabled, &size) ==
            ERROR_SUCCESS &&
        enabled != 0) {
        if (auto server = readString(key, L"ProxyServer")) {
            proxy = ProxyForHttps(base::toUtf8(*server));
        }
    }
    RegCloseKey(key);
    return proxy;
}

std::optional<std::string> winHttpProxy() {
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetDefaultProxyConfiguration(&info)) return std::nullopt;
    std::optional<std::string> proxy;
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy) {
        proxy = ProxyForHttps(base::toUtf8(info.lpszProxy));
    }
    // WinHTTP leaves both strings to the caller to free, whatever the access type; the proxy's
    // text must be converted before this.
    if (info.lpszProxy) GlobalFree(info.lpszProxy);
    if (info.lpszProxyBypass) GlobalFree(info.lpszProxyBypass);
    return proxy;
}

}  // namespace

// WinHTTP is asked only when the user's settings gave no proxy. With withWinHttp false the proxy
// depends on the given key alone.
SystemSettings ReadSystemSettingsFrom(const std::wstring& internetSettingsKey, bool withWinHttp) {
    SystemSettings settings;
    settings.certificateStore = true;
    settings.proxy = internetSettingsProxy(internetSettingsKey);
    if (!settings.proxy && withWinHttp) settings.proxy = winHttpProxy();
    return settings;
}

SystemSettings ReadSystemSettings() {
    return ReadSystemSettingsFrom(kInternetSettings, true);
}

}  // namespace gitnetwork
