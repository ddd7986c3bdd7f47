#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace model {

// The time a fetch is judged by: steady, so a changed system clock ages nothing.
using Clock = std::chrono::steady_clock;
// The list's source of the current time; tests and the benchmark set their own.
using Now = std::function<Clock::time_point()>;

// A fetch younger than this is fresh: a reload reads the working copy without fetching again.
inline constexpr std::chrono::minutes kFetchFresh{5};

// Whether a state read (a reload, the read after a job) fetches, given the last successful
// fetch (none: never fetched). A synchronisation fetches by itself, whatever the age.
bool shouldFetch(std::optional<Clock::time_point> lastFetch, Clock::time_point now);

// How many whole minutes old the online state is, once it is no longer fresh; nothing while it
// is fresh or when it was never fetched.
std::optional<int> staleMinutes(std::optional<Clock::time_point> lastFetch, Clock::time_point now);

}  // namespace model
