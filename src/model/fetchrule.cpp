#include "model/fetchrule.h"

namespace model {

bool shouldFetch(std::optional<Clock::time_point> lastFetch, Clock::time_point now,
                 FetchCause cause) {
    return cause == FetchCause::Synchronise || !lastFetch || now - *lastFetch >= kFetchFresh;
}

std::optional<int> staleMinutes(std::optional<Clock::time_point> lastFetch, Clock::time_point now) {
    if (!lastFetch || now - *lastFetch < kFetchFresh) return std::nullopt;
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::minutes>(now - *lastFetch).count());
}

}  // namespace model
