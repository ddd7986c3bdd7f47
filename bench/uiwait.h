#pragma once

#include <functional>

// Waiting on the UI thread without blocking it: the event loop keeps running, so timers (the
// stall probe among them) tick as they would in the app.
namespace bench {

// Runs the event loop until pred holds or timeoutMs pass; pred is checked every 2 ms.
bool runUntil(const std::function<bool()>& pred, int timeoutMs);
// Runs the event loop for ms.
void runFor(int ms);

}  // namespace bench
