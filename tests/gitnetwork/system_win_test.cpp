// The system's proxy as Windows' own settings name it, read from a scratch key of the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include "gitnetwork/gitnetwork.h"

namespace {

// Lies under HKEY_CURRENT_USER, one level below the test's own key, so that deleting
// "Software\\tidewillow-test" removes it with all its values.
const std::wstring kKey = L"Software\\tidewillow-test\\Internet Settings";

class SystemSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Values left by a run that broke off would change the results. When there is no such key,
        // the call only returns an error code, which doesn't matter here.
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\tidewillow-test");
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is still null if creating the key failed: gtest runs TearDown even after a
        // fatal failure in SetUp.
        if (key) RegCloseKey(key);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\tidewillow-test");
    }
    void set(const wchar_t* name, DWORD value) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value)),
                  ERROR_SUCCESS);
    }
    void set(const wchar_t* name, const std::wstring& value) {
        // The registry wants the size in bytes and with the terminating null: a text of 3
        // characters gives (3 + 1) * 2 = 8.
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    HKEY key = nullptr;
};

TEST_F(SystemSettingsTest, AnEnabledProxyServerIsTheHttpsProxy) {
    set(L"ProxyEnable", 1);
    set(L"ProxyServer", L"http=web.firma.de:80;https=sicher.firma.de:8443");
    // From the list by scheme only the https entry counts, and it comes back without its "https="
    // prefix. The false leaves WinHTTP's own setting out, so the result doesn't depend on the
    // machine.
    const auto settings = gitnetwork::ReadSystemSettingsFrom(kKey, false);
    EXPECT_TRUE(settings.certificateStore);
    EXPECT_EQ(settings.proxy, "sicher.firma.de:8443");
}

TEST_F(SystemSettingsTest, ADisabledOrMissingProxyIsNone) {
    set(L"ProxyServer", L"proxy.firma.de:8080");
    // ProxyEnable has not been written yet: a server address without the switch counts as
    // disabled.
    EXPECT_EQ(gitnetwork::ReadSystemSettingsFrom(kKey, false).proxy, std::nullopt);
    set(L"ProxyEnable", 0);
    EXPECT_EQ(gitnetwork::ReadSystemSettingsFrom(kKey, false).proxy, std::nullopt);
    // A key that does not exist reads like one without a proxy, not as a failure.
    EXPECT_EQ(gitnetwork::ReadSystemSettingsFrom(L"Software\\tidewillow-test\\fehlt", false).proxy,
              std::nullopt);
    // WinHTTP's own setting is read without failing (a fresh prefix names none).
    EXPECT_TRUE(gitnetwork::ReadSystemSettingsFrom(kKey, true).certificateStore);
}

}  // namespace
