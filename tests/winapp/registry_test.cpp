/*
 * Checks the preference setters and getters against the registry itself. The fixture wipes the
 * preferences before and after each test; what a config setter or the settings tab writes in
 * between is read with a raw registry lookup that bypasses QSettings. That lookup gives nothing
 * for a missing value but an empty string for a stored empty one, and the tests rely on the
 * difference.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "config/config.h"
#include "support/testenv.h"
#include "support/widgetfind.h"
#include "ui/services.h"
#include "ui/tabs.h"
#include "winapp/winapptest.h"

// The preferences as Windows keeps them: string values in the registry, under the key Qt derives
// from the application identifier.
namespace {

// Relative to HKEY_CURRENT_USER. It must name the key OpenPreferences uses: with a wrong path the
// check for a missing root_dir would still pass.
const std::wstring kKey = L"Software\\app.tidewillow.desktop\\preferences";

class RegistryPrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prefs.reset(config::OpenPreferences(nullptr));
        prefs->clear();
        prefs->sync();
    }
    void TearDown() override {
        prefs->clear();
        prefs->sync();
    }
    std::unique_ptr<QSettings> prefs;
};

TEST_F(RegistryPrefsTest, ValuesAreRegistryStringsAndReadBackUnchanged) {
    struct Case {
        void (*set)(QSettings&, const QString&);
        QString (*get)(const QSettings&);
        const wchar_t* name;
        QString value;
    };
    // Nothing is cleared between cases, so those with the same name overwrite each other: the
    // empty root_dir replaces the D: path of the case before.
    const Case cases[] = {
        {config::SetRootDir, config::RootDir, L"root_dir",
         QStringLiteral("C:\\Users\\J\u00F6rg\\tidewillow")},
        {config::SetRootDir, config::RootDir, L"root_dir",
         QStringLiteral("D:\\Projekte & Co\\  mit Leerzeichen  ")},
        {config::SetRootDir, config::RootDir, L"root_dir", QString()},  // empty stays empty
        {config::SetTerminalProgram, config::TerminalProgram, L"terminal_program",
         QStringLiteral("wt")},
        {config::SetTerminalProgram, config::TerminalProgram, L"terminal_program",
         QStringLiteral("C:\\Program Files\\PowerShell\\7\\pwsh.exe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        c.set(*prefs, c.value);
        EXPECT_EQ(winapptest::registryString(kKey, c.name), c.value.toStdWString());
        // A second settings object reads the value back, so the result does not depend on the
        // object that wrote it.
        std::unique_ptr<QSettings> fresh(config::OpenPreferences(nullptr));
        EXPECT_EQ(c.get(*fresh), c.value);
    }
}

TEST_F(RegistryPrefsTest, WithoutAValueTheRootIsInTheProfileFolder) {
    EXPECT_FALSE(winapptest::registryString(kKey, L"root_dir"));
    EXPECT_EQ(config::RootDir(*prefs),
              qEnvironmentVariable("USERPROFILE") + QStringLiteral("\\tidewillow"));
}

TEST_F(RegistryPrefsTest, SettingsTabStoresEachKeystrokeAndTheReset) {
    const ui::Services services = ui::defaultServices("http://127.0.0.1:9");
    std::unique_ptr<QWidget> tab(ui::newSettingsTab(prefs.get(), nullptr, services));
    tab->show();
    auto* entry = tab->findChild<QLineEdit*>(QStringLiteral("terminalEntry"));
    ASSERT_NE(entry, nullptr);

    QTest::keyClicks(entry, "pw");
    EXPECT_EQ(winapptest::registryString(kKey, L"terminal_program"), L"pw");
    QTest::keyClicks(entry, "sh");
    EXPECT_EQ(winapptest::registryString(kKey, L"terminal_program"), L"pwsh");

    QPushButton* reset = testenv::button(tab.get(), QStringLiteral("Zurücksetzen"));
    ASSERT_NE(reset, nullptr);
    reset->click();
    // Reset leaves a stored empty string; a deleted value would come back as nullopt and fail
    // here.
    EXPECT_EQ(winapptest::registryString(kKey, L"terminal_program"), L"");
    EXPECT_EQ(entry->text(), QString());
}

}  // namespace
