/*
 * Judges a fetch by its age against one shared limit, so a past fetch reports its minutes exactly
 * when it is due again.
 */
#include "model/fetchrule.h"

namespace model {

namespace {

bool fresh(Clock::time_point fetched, Clock::time_point now) {
    return now - fetched < kFetchFresh;
}

}  // namespace

bool shouldFetch(std::optional<Clock::time_point> lastFetch, Clock::time_point now) {
    return !lastFetch || !fresh(*lastFetch, now);
}

std::optional<int> staleMinutes(std::optional<Clock::time_point> lastFetch, Clock::time_point now) {
    if (!lastFetch || fresh(*lastFetch, now)) return std::nullopt;
    // Rounded down: 7 min 59 s gives 7.
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::minutes>(now - *lastFetch).count());
}

}  // namespace model
