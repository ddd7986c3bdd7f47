#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "base/error.h"

namespace base {

// Ends when cancelled, when its deadline passes, or when its parent ends.
extern const Error ErrCanceled;
extern const Error ErrDeadlineExceeded;

// True when err is (or wraps) the end of a context: cancellation or a passed deadline.
bool isContextEnd(const Error& err);

// A cancellation handle with an optional deadline, shared by copy and safe to use from any
// thread. Blocking operations take one and stop as soon as it ends.
class Context {
  public:
    using Clock = std::chrono::steady_clock;

    // The root: never ends by itself.
    static Context background();
    static Context withCancel(const Context& parent);
    static Context withTimeout(const Context& parent, Clock::duration timeout);
    static Context withDeadline(const Context& parent, Clock::time_point deadline);

    // Ends this context and every context made from it. Calling it again does nothing.
    void cancel() const;

    bool done() const { return static_cast<bool>(err()); }
    // No error while running; ErrCanceled or ErrDeadlineExceeded once ended.
    Error err() const;
    // The earliest deadline of this context and its ancestors.
    std::optional<Clock::time_point> deadline() const;

    // Waits for `d` to pass. Returns at once with the context's error when it ends first,
    // otherwise with no error.
    Error sleep(Clock::duration d) const;

  private:
    struct Node;
    explicit Context(std::shared_ptr<Node> node) : node_(std::move(node)) {}
    std::shared_ptr<Node> node_;
};

}  // namespace base
