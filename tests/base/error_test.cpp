#include <gtest/gtest.h>

#include "base/error.h"
#include "base/result.h"

namespace {

const base::Error ErrSentinel = base::Error::make("Sentinel");

struct Payload {
    int status;
};

TEST(Error, NoErrorIsFalsy) {
    base::Error none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.message(), "");
    EXPECT_FALSE(none.cause());
}

TEST(Error, SentinelFoundThroughTwoWrapsByIdentity) {
    base::Error wrapped = base::Error::wrap("git pull fehlgeschlagen: ",
                                            base::Error::wrap("Schritt: ", ErrSentinel));
    EXPECT_EQ(wrapped.message(), "git pull fehlgeschlagen: Schritt: Sentinel");
    EXPECT_TRUE(wrapped.is(ErrSentinel));
    EXPECT_EQ(wrapped.cause().cause(), ErrSentinel);
    // Same text, different error: identity decides, not the message.
    EXPECT_FALSE(wrapped.is(base::Error::make("Sentinel")));
    EXPECT_FALSE(base::Error::make("Sentinel").is(ErrSentinel));
}

TEST(Error, PayloadReachableThroughWrap) {
    base::Error api = base::Error::withPayload("nicht gefunden", Payload{404});
    base::Error wrapped = base::Error::wrap("Laden: ", api);
    ASSERT_NE(wrapped.as<Payload>(), nullptr);
    EXPECT_EQ(wrapped.as<Payload>()->status, 404);
    EXPECT_EQ(ErrSentinel.as<Payload>(), nullptr);
}

TEST(Result, HoldsValueOrError) {
    base::Result<int> good(7);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);
    base::Result<int> bad(ErrSentinel);
    EXPECT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().is(ErrSentinel));
}

}  // namespace
