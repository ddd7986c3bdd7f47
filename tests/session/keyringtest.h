#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>

#include "session/session.h"

// For tests that write the real token entry: they run only in the private keyring session of
// scripts/with-test-keyring, never against the user's own keyring, and start and end with no
// entry stored.
class KeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING")) {
            GTEST_SKIP() << "writes to the keyring: run under scripts/with-test-keyring";
        }
        const base::Error err = session::ClearToken();
        ASSERT_FALSE(err) << err.message();
    }
    void TearDown() override {
        if (!IsSkipped()) session::ClearToken();
    }
};
