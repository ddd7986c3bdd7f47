/*
 * Builds immutable error nodes and links them into cause chains, which message(), cause() and is()
 * read through shared pointers.
 */
#include "base/error.h"

namespace base {

Error Error::make(std::string message) {
    return Error(std::make_shared<const Data>(Data{std::move(message), {}, {}}));
}

Error Error::wrap(std::string prefix, Error cause) {
    std::string message = std::move(prefix);
    message += cause.message();
    return Error(std::make_shared<const Data>(Data{std::move(message), std::move(cause), {}}));
}

const std::string& Error::message() const {
    static const std::string empty;
    return d_ ? d_->message : empty;
}

Error Error::cause() const { return d_ ? d_->cause : Error(); }

bool Error::is(const Error& target) const {
    // An empty target matches only an empty error; the loop below would answer false even for two
    // empty ones.
    if (!target) return !d_;
    for (const Data* d = d_.get(); d; d = d->cause.d_.get()) {
        if (d == target.d_.get()) return true;
    }
    return false;
}

}  // namespace base
