#include <gtest/gtest.h>

#include <windows.h>
// after windows.h
#include <wincred.h>

#include <memory>
#include <optional>
#include <string>

#include <QLabel>

#include "model/session.h"
#include "session/tokenstore.h"
#include "support/testenv.h"
#include "support/widgetfind.h"
#include "ui/services.h"
#include "ui/tabs.h"

// The API token in the Windows Credential Manager, stored and found through the session
// functions the screens use, and read back the way Windows keeps it.
namespace {

const wchar_t* kTarget = L"app.tidewillow.desktop:api-token";

// The entry's secret as Windows returns it, or nothing when there is no entry.
std::optional<std::string> storedBlob() {
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &cred)) return std::nullopt;
    std::string blob(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize);
    CredFree(cred);
    return blob;
}

class CredentialManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(session::ClearToken()); }
    void TearDown() override { session::ClearToken(); }
};

TEST_F(CredentialManagerTest, TokenIsStoredFoundReplacedAndRemoved) {
    ASSERT_FALSE(session::SaveToken("tw_erstes-token"));
    ASSERT_FALSE(session::SaveToken("tw_zweites-token"));  // replaces, never a second entry
    EXPECT_EQ(storedBlob(), "tw_zweites-token");
    const session::StoredToken loaded = session::LoadToken(session::UiCallLimit);
    EXPECT_TRUE(loaded.found);
    EXPECT_FALSE(loaded.error);
    EXPECT_EQ(loaded.token, "tw_zweites-token");

    EXPECT_FALSE(session::ClearToken());
    EXPECT_EQ(storedBlob(), std::nullopt);
    EXPECT_FALSE(session::LoadToken().found);
    EXPECT_FALSE(session::ClearToken());  // a missing entry counts as removed
}

TEST_F(CredentialManagerTest, TooLongTokenIsRefusedAndNothingIsStored) {
    EXPECT_TRUE(session::SaveToken(std::string(2561, 'x')));
    EXPECT_EQ(storedBlob(), std::nullopt);
}

TEST_F(CredentialManagerTest, StartTabShowsTheStoredSessionAndSignOutRemovesIt) {
    ASSERT_FALSE(session::SaveToken("tw_gespeichert"));
    // The service is unreachable: the sign-out still ends the local session.
    const ui::Services services = ui::defaultServices("http://127.0.0.1:9");
    model::Session session(services.apiBaseURL, services.open);
    std::unique_ptr<QWidget> tab(ui::newStartTab(&session));
    tab->show();
    session.start(std::chrono::seconds(5));
    QLabel* status = testenv::label(tab.get(), "startStatus");
    ASSERT_NE(status, nullptr);
    TW_ASSERT_EVENTUALLY(status->text() == QStringLiteral("Angemeldet."));

    QPushButton* signOut = testenv::button(tab.get(), QStringLiteral("Abmelden"));
    ASSERT_NE(signOut, nullptr);
    ASSERT_TRUE(signOut->isVisible());
    signOut->click();
    TW_EXPECT_EVENTUALLY(status->text() == QStringLiteral("Abgemeldet."));
    EXPECT_TRUE(testenv::button(tab.get(), QStringLiteral("Im Browser anmelden"))->isVisible());
    EXPECT_EQ(storedBlob(), std::nullopt);
}

}  // namespace
