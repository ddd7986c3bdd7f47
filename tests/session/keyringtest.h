#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "session/tokenstore.h"

// For tests that write the real token entry: they start and end with no entry stored. On Linux
// they run only in the private keyring session of scripts/with-test-keyring, never against the
// user's own keyring; on Windows they run in the throw-away Wine prefix of the cross build.
class KeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef _WIN32
        if (!std::getenv("TW_PRIVATE_KEYRING")) {
            GTEST_SKIP() << "writes to the keyring: run under scripts/with-test-keyring";
        }
#endif
        const base::Error err = session::ClearToken();
        ASSERT_FALSE(err) << err.message();
    }
    void TearDown() override {
        if (!IsSkipped()) session::ClearToken();
    }
};
