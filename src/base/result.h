#pragma once

#include <cassert>
#include <utility>

#include "base/error.h"

namespace base {

// A value or an error. On error the value is default-constructed and must not be relied on.
template <class T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) { assert(error_); }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

    const T& value() const& { return value_; }
    T& value() & { return value_; }
    T&& value() && { return std::move(value_); }
    const T& operator*() const& { return value_; }
    const T* operator->() const { return &value_; }

private:
    T value_{};
    Error error_;
};

}  // namespace base
