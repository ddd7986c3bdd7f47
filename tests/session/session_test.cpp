/*
 * Drives the token functions through saving, loading and clearing on a keyring fixture, with one
 * direct call to the system store. Saving and clearing return a base::Error that is false on
 * success, so ASSERT_FALSE there means the call worked. Loading reports error, found flag and
 * token separately, and the tests lean on that split: an absent token is no error, and an empty
 * token still counts as found.
 */
#include <gtest/gtest.h>

#include <string>

#include "keyringtest.h"
#include "session/credstore.h"
#include "session/tokenstore.h"

namespace {

using TokenStore = KeyringTest;

TEST_F(TokenStore, NothingStoredIsNotFoundWithoutErrorAndClearSucceeds) {
    const session::StoredToken loaded = session::LoadToken();
    EXPECT_FALSE(loaded.error) << loaded.error.message();
    EXPECT_FALSE(loaded.found);
    EXPECT_EQ(loaded.token, "");
    EXPECT_FALSE(session::ClearToken());
}

TEST_F(TokenStore, SavingAgainReplacesAndClearingRemoves) {
    ASSERT_FALSE(session::SaveToken("erstes-token"));
    ASSERT_FALSE(session::SaveToken("zweites-token"));
    session::StoredToken loaded = session::LoadToken();
    EXPECT_FALSE(loaded.error) << loaded.error.message();
    EXPECT_TRUE(loaded.found);
    EXPECT_EQ(loaded.token, "zweites-token");

    // One clear leaves nothing behind: saving did not add a second entry.
    ASSERT_FALSE(session::ClearToken());
    loaded = session::LoadToken();
    EXPECT_FALSE(loaded.error) << loaded.error.message();
    EXPECT_FALSE(loaded.found);
}

TEST_F(TokenStore, SecretsComeBackByteForByte) {
    // The last entry needs its explicit length of 17 (3 + 1 + 6 + 2 + 5 bytes). Without it the
    // string would end at the NUL, after "nul".
    const std::string tokens[] = {
        "",                                           // stored, found, empty
        "Grüße €, 日本, 🙂",                  // UTF-8 beyond ASCII
        std::string("nul\0mitten\xff\xfe drin", 17),  // bytes that are no text at all
    };
    for (const std::string& token : tokens) {
        ASSERT_FALSE(session::SaveToken(token));
        const session::StoredToken loaded = session::LoadToken();
        EXPECT_FALSE(loaded.error) << loaded.error.message();
        EXPECT_TRUE(loaded.found);
        EXPECT_EQ(loaded.token, token);
    }
}

TEST_F(TokenStore, TooBigIsRefusedAndLeavesTheStoreAsItWas) {
    const std::string largest(2560, 'a');
    ASSERT_FALSE(session::SaveToken(largest));

    const base::Error err = session::SaveToken(std::string(2561, 'b'));
    EXPECT_TRUE(err.is(session::ErrSetTooBig));
    EXPECT_EQ(err.message(), "data passed to Set was too big");
    // The secret is a single byte here, so the 512-byte service name alone must cause the refusal.
    const base::Error longService = session::newSystemStore(session::WorkerCallLimit)
                                        ->set(std::string(512, 's'), "api-token", "x");
    EXPECT_TRUE(longService.is(session::ErrSetTooBig));

    // Read after both refusals: the 2560 bytes saved first must still be there whole.
    const session::StoredToken loaded = session::LoadToken();
    EXPECT_TRUE(loaded.found);
    EXPECT_EQ(loaded.token, largest);
}

}  // namespace
