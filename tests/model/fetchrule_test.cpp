#include <gtest/gtest.h>

#include "model/fetchrule.h"

namespace {

using model::Clock;
using namespace std::chrono_literals;

// Whether a read fetches, by the age of the last fetch; no clock is waited on.
TEST(FetchRule, FetchesOnlyWhenStale) {
    const Clock::time_point now = Clock::time_point{} + 24h;
    struct Case {
        std::optional<Clock::duration> age;  // none: never fetched
        bool fetch;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {0s, false},
        {4min + 59s, false},
        {5min, true},
        {3h, true},
        // A fetch stamped later than now (another clock source) counts as fresh, not as stale.
        {-1min, false},
    };
    for (const Case& c : cases) {
        const auto last = c.age ? std::optional(now - *c.age) : std::nullopt;
        SCOPED_TRACE(testing::Message()
                     << "age "
                     << (c.age ? std::chrono::duration_cast<std::chrono::seconds>(*c.age).count()
                               : -1)
                     << " s");
        EXPECT_EQ(model::shouldFetch(last, now), c.fetch);
    }
}

TEST(FetchRule, StaleMinutesOnlyOnceNotFresh) {
    const Clock::time_point now = Clock::time_point{} + 24h;
    EXPECT_EQ(model::staleMinutes(std::nullopt, now), std::nullopt);
    EXPECT_EQ(model::staleMinutes(now - 4min - 59s, now), std::nullopt);
    EXPECT_EQ(model::staleMinutes(now - 5min, now), 5);
    EXPECT_EQ(model::staleMinutes(now - 12min - 59s, now), 12);
    EXPECT_EQ(model::staleMinutes(now - 3h, now), 180);
}

}  // namespace
