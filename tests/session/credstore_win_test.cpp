// The Windows Credential Manager backend (the token-store table itself is session_test.cpp, built
// here too). The entry's form is checked field by field with the raw API, since entries written
// by earlier versions of the program must keep being found.
#include <gtest/gtest.h>

#include <string>

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include "keyringtest.h"
#include "session/credstore.h"
#include "session/tokenstore.h"

namespace {

const wchar_t* const target = L"app.tidewillow.desktop:api-token";

using WinTokenStore = KeyringTest;

std::wstring orEmpty(const wchar_t* s) {
    return s ? s : L"";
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

    ASSERT_FALSE(session::ClearToken());
    cred = nullptr;
    EXPECT_FALSE(CredReadW(target, CRED_TYPE_GENERIC, 0, &cred));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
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
