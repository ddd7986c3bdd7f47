#include <gtest/gtest.h>

#include <map>

#include "gitnetwork/gitnetwork.h"

namespace {

using gitnetwork::ConfigList;
using gitnetwork::SystemSettings;
using gitnetwork::UserSettings;

// (system settings, the user's git configuration) → what the app's transfer gets.
TEST(GitNetwork, TheUsersOwnSettingWins) {
    const SystemSettings windowsWithProxy{true, "proxy.firma.de:8080"};
    const SystemSettings windowsDirect{true, std::nullopt};
    const SystemSettings elsewhere{};
    struct Case {
        const char* what;
        SystemSettings system;
        UserSettings user;
        ConfigList expected;
    };
    const Case cases[] = {
        {"nothing configured",
         windowsWithProxy,
         {false, false},
         {{"http.sslBackend", "schannel"}, {"http.proxy", "proxy.firma.de:8080"}}},
        {"own CA bundle or backend",
         windowsWithProxy,
         {true, false},
         {{"http.proxy", "proxy.firma.de:8080"}}},
        {"own proxy", windowsWithProxy, {false, true}, {{"http.sslBackend", "schannel"}}},
        {"both own", windowsWithProxy, {true, true}, {}},
        {"no system proxy", windowsDirect, {false, false}, {{"http.sslBackend", "schannel"}}},
        {"not Windows", elsewhere, {false, false}, {}},
        {"empty proxy name", {true, ""}, {false, false}, {{"http.sslBackend", "schannel"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gitnetwork::ForTransfer(c.system, c.user), c.expected);
    }
}

// What counts as the user's own setting: git's configuration (URL-specific entries too) and
// the variables git reads.
TEST(GitNetwork, UserSettingsFromConfigAndEnvironment) {
    struct Case {
        std::string config;
        std::map<std::string, std::string> env;
        bool certificates;
        bool proxy;
    };
    const Case cases[] = {
        {"", {}, false, false},
        {"http.sslbackend openssl\n", {}, true, false},
        {"http.sslcainfo C:/firma/root.pem\n", {}, true, false},
        {"http.https://git.firma.de/.sslcapath C:/certs\n", {}, true, false},
        {"http.proxy http://p:3128\n", {}, false, true},
        {"http.https://gitlab.example/.proxy \n", {}, false, true},
        // Entries that decide neither.
        {"http.postbuffer 524288000\nhttp.schannelcheckrevoke false\n", {}, false, false},
        {"", {{"HTTPS_PROXY", "http://p:3128"}}, false, true},
        {"", {{"all_proxy", "socks5://p"}}, false, true},
        {"", {{"GIT_SSL_CAINFO", "/etc/ca.pem"}}, true, false},
        // http_proxy is not used for https, an empty value is no setting.
        {"", {{"http_proxy", "http://p:3128"}, {"https_proxy", " "}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        const UserSettings user = gitnetwork::UserSettingsFrom(
            c.config, [&](const std::string& name) -> std::optional<std::string> {
                auto it = c.env.find(name);
                return it == c.env.end() ? std::nullopt : std::optional(it->second);
            });
        EXPECT_EQ(user.certificates, c.certificates);
        EXPECT_EQ(user.proxy, c.proxy);
    }
}

TEST(GitNetwork, HttpsProxyOfAWindowsProxyList) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"proxy:8080", "proxy:8080"},
        {"http=a:80;https=b:443;ftp=c:21", "b:443"},
        {"HTTP=a:80", "a:80"},
        {" https = b:443 ; ", "b:443"},
        {"ftp=c:21;socks=d:1080", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [list, proxy] : cases) {
        SCOPED_TRACE(list);
        EXPECT_EQ(gitnetwork::ProxyForHttps(list), proxy);
    }
}

}  // namespace
