#include "base/context.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace base {

const Error ErrCanceled = Error::make("cancelled");
const Error ErrDeadlineExceeded = Error::make("deadline exceeded");

bool isContextEnd(const Error& err) {
    return err.is(ErrCanceled) || err.is(ErrDeadlineExceeded);
}

namespace {
// One lock and one condition for all contexts: cancellations are rare, and a single condition
// lets a waiter wake on the end of any ancestor without per-node bookkeeping.
std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::condition_variable& changed() {
    static std::condition_variable cv;
    return cv;
}
}  // namespace

struct Context::Node {
    std::shared_ptr<Node> parent;
    std::optional<Clock::time_point> deadline;
    std::atomic<bool> cancelled{false};
};

Context Context::background() {
    static const auto root = std::make_shared<Node>();
    return Context(root);
}

Context Context::withCancel(const Context& parent) {
    auto n = std::make_shared<Node>();
    n->parent = parent.node_;
    return Context(n);
}

Context Context::withTimeout(const Context& parent, Clock::duration timeout) {
    return withDeadline(parent, Clock::now() + timeout);
}

Context Context::withDeadline(const Context& parent, Clock::time_point deadline) {
    auto n = std::make_shared<Node>();
    n->parent = parent.node_;
    n->deadline = deadline;
    return Context(n);
}

void Context::cancel() const {
    if (!node_->parent) return;  // the root cannot be cancelled
    {
        std::lock_guard<std::mutex> g(lock());
        node_->cancelled = true;
    }
    changed().notify_all();
}

Error Context::err() const {
    const auto now = Clock::now();
    for (const Node* n = node_.get(); n; n = n->parent.get()) {
        if (n->cancelled) return ErrCanceled;
        if (n->deadline && now >= *n->deadline) return ErrDeadlineExceeded;
    }
    return {};
}

std::optional<Context::Clock::time_point> Context::deadline() const {
    std::optional<Clock::time_point> earliest;
    for (const Node* n = node_.get(); n; n = n->parent.get()) {
        if (n->deadline && (!earliest || *n->deadline < *earliest)) earliest = n->deadline;
    }
    return earliest;
}

Error Context::sleep(Clock::duration d) const {
    auto until = Clock::now() + d;
    if (auto dl = deadline(); dl && *dl < until) until = *dl;
    auto cancelled = [this] {
        for (const Node* n = node_.get(); n; n = n->parent.get()) {
            if (n->cancelled) return true;
        }
        return false;
    };
    std::unique_lock<std::mutex> g(lock());
    changed().wait_until(g, until, cancelled);
    g.unlock();
    return err();
}

}  // namespace base
