// The Windows Credential Manager backend. The entry's form is checked field by field with the
// raw API, since entries written by earlier versions of the program must keep being found.
#include <gtest/gtest.h>

#include <string>

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include "session/credstore.h"
#include "session/session.h"

namespace {

const wchar_t* const target = L"app.tidewillow.desktop:api-token";

class WinTokenStore : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(session::ClearToken()); }
    void TearDown() override { session::ClearToken(); }
};

std::wstring orEmpty(const wchar_t* s) {
    return s ? s : L"";
}

TEST_F(WinTokenStore, NothingStoredIsNotFoundWithoutErrorAndClearSucceeds) {
    const session::StoredToken loaded = session::LoadToken();
    EXPECT_FALSE(loaded.error) << loaded.error.message();
    EXPECT_FALSE(loaded.found);
    EXPECT_EQ(loaded.token, "");
    EXPECT_FALSE(session::ClearToken());
}

TEST_F(WinTokenStore, SavingAgainReplacesAndClearingRemoves) {
    ASSERT_FALSE(session::SaveToken("erstes-token"));
    ASSERT_FALSE(session::SaveToken("zweites-token"));
    const session::StoredToken loaded = session::LoadToken();
    EXPECT_FALSE(loaded.error) << loaded.error.message();
    EXPECT_TRUE(loaded.found);
    EXPECT_EQ(loaded.token, "zweites-token");

    ASSERT_FALSE(session::ClearToken());
    PCREDENTIALW cred = nullptr;
    EXPECT_FALSE(CredReadW(target, CRED_TYPE_GENERIC, 0, &cred));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_FALSE(session::LoadToken().found);
}

TEST_F(WinTokenStore, SecretsComeBackByteForByte) {
    const std::string tokens[] = {
        "",
        "Grüße €, 日本, 🙂",
        std::string("nul\0mitten\xff\xfe drin", 17),
    };
    for (const std::string& token : tokens) {
        ASSERT_FALSE(session::SaveToken(token));
        const session::StoredToken loaded = session::LoadToken();
        EXPECT_FALSE(loaded.error) << loaded.error.message();
        EXPECT_TRUE(loaded.found);
        EXPECT_EQ(loaded.token, token);
    }
}

// Wine accepts larger blobs, so this shows the program's own check.
TEST_F(WinTokenStore, TooBigIsRefusedAndLeavesTheStoreAsItWas) {
    const std::string largest(2560, 'a');
    ASSERT_FALSE(session::SaveToken(largest));

    const base::Error err = session::SaveToken(std::string(2561, 'b'));
    EXPECT_TRUE(err.is(session::ErrSetTooBig));
    EXPECT_EQ(err.message(), "data passed to Set was too big");
    EXPECT_TRUE(session::newSystemStore(session::WorkerCallLimit)
                    ->set(std::string(512, 's'), "api-token", "x")
                    .is(session::ErrSetTooBig));

    EXPECT_EQ(session::LoadToken().token, largest);
}

TEST_F(WinTokenStore, WritesTheEntryInExactlyTheAgreedForm) {
    const std::string token = "tök€n";  // UTF-8, stored without conversion
    ASSERT_FALSE(session::SaveToken(token));

    PCREDENTIALW cred = nullptr;
    ASSERT_TRUE(CredReadW(target, CRED_TYPE_GENERIC, 0, &cred)) << GetLastError();
    EXPECT_EQ(cred->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(orEmpty(cred->TargetName), target);
    EXPECT_EQ(orEmpty(cred->UserName), L"api-token");
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize),
        token);
    EXPECT_EQ(cred->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    EXPECT_EQ(orEmpty(cred->Comment), L"");
    EXPECT_EQ(orEmpty(cred->TargetAlias), L"");
    EXPECT_EQ(cred->AttributeCount, 0u);
    EXPECT_EQ(cred->Flags, 0u);
    CredFree(cred);
}

TEST_F(WinTokenStore, FindsAnEntryAnEarlierRunWrote) {
    std::string blob = "von-frueher-ä";
    wchar_t userName[] = L"api-token";
    wchar_t targetName[] = L"app.tidewillow.desktop:api-token";
    wchar_t empty[] = L"";
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = targetName;
    cred.Comment = empty;
    cred.TargetAlias = empty;
    cred.UserName = userName;
    cred.CredentialBlobSize = static_cast<DWORD>(blob.size());
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&cred, 0)) << GetLastError();

    const session::StoredToken loaded = session::LoadToken();
    EXPECT_FALSE(loaded.error) << loaded.error.message();
    EXPECT_TRUE(loaded.found);
    EXPECT_EQ(loaded.token, blob);
}

}  // namespace
