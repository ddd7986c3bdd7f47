// base: the core every layer builds on: errors, contexts, processes, paths, the worker.
// Named as the floor of the house: it depends on no other folder, and its core needs no Qt.
#pragma once

#include <any>
#include <memory>
#include <string>

namespace base {

// An error value: a message and an optional cause. The message is technical English for the log;
// what the user reads is worded in ui from the sentinels and payloads (ui/errortext.h).
// A default-constructed Error means "no error".
// Errors are immutable and shared; two Errors are the same error when they share their data,
// which is how sentinels (made once with Error::make) are recognised anywhere in a chain.
class Error {
  public:
    Error() = default;

    // A new, distinct error with this message.
    static Error make(std::string message);
    // A new error with a typed payload (for example an API error record) that as<T>() finds.
    template <class T>
    static Error withPayload(std::string message, T payload);
    // The same on top of a cause, which is() and as<T>() still find.
    template <class T>
    static Error withPayload(std::string message, T payload, Error cause);
    // "%w": the message is prefix + cause's message; the cause stays reachable.
    static Error wrap(std::string prefix, Error cause);

    explicit operator bool() const { return d_ != nullptr; }
    const std::string& message() const;
    Error cause() const;

    // True when this error or any error in its cause chain is `target` (identity).
    bool is(const Error& target) const;
    // The first payload of type T in the chain, or nullptr.
    template <class T>
    const T* as() const;
    // This error's own payload of type T, its causes not searched, or nullptr.
    template <class T>
    const T* payload() const;

    friend bool operator==(const Error& a, const Error& b) { return a.d_ == b.d_; }

  private:
    struct Data;
    explicit Error(std::shared_ptr<const Data> d) : d_(std::move(d)) {}
    std::shared_ptr<const Data> d_;
};

struct Error::Data {
    std::string message;
    Error cause;
    std::any payload;
};

template <class T>
Error Error::withPayload(std::string message, T payload) {
    return Error(std::make_shared<const Data>(Data{std::move(message), {}, std::move(payload)}));
}

template <class T>
Error Error::withPayload(std::string message, T payload, Error cause) {
    return Error(std::make_shared<const Data>(
        Data{std::move(message), std::move(cause), std::move(payload)}));
}

template <class T>
const T* Error::as() const {
    for (const Data* d = d_.get(); d; d = d->cause.d_.get()) {
        if (const T* p = std::any_cast<T>(&d->payload)) return p;
    }
    return nullptr;
}

template <class T>
const T* Error::payload() const {
    return d_ ? std::any_cast<T>(&d_->payload) : nullptr;
}

}  // namespace base
