/*
 * Turns each store call into one request to the keyring helper and the helper's answer back into a
 * result or an error. The request carries the store's limit, askKeyringHelper runs it, and errorOf
 * translates the answer's status. Nothing but the limit is kept between calls, so they can come in
 * any order.
 */
#include "session/credstore_secretservice.h"

#include "base/context.h"
#include "session/keyringhelper.h"

namespace session {

namespace {

using keyringwire::Answer;
using keyringwire::Op;
using keyringwire::Status;

base::Error failureError(const Answer& answer) {
    // The system text and code stay empty and 0, since only Windows failures fill them.
    const StoreFailure failure{answer.kind, answer.detail, {}, 0};
    switch (answer.kind) {
        case StoreFailure::Kind::KeyringTimeout:
            return base::Error::withPayload("keyring: " + base::ErrDeadlineExceeded.message(),
                                            failure, base::ErrDeadlineExceeded);
        case StoreFailure::Kind::KeyringMissing:
            return base::Error::withPayload("keyring: " + answer.detail + " not found", failure);
        default:
            return base::Error::withPayload("keyring: " + answer.detail, failure);
    }
}

base::Error errorOf(const Answer& answer) {
    switch (answer.status) {
        case Status::Ok:
            return {};
        case Status::NotFound:
            return ErrNotFound;
        case Status::Failed:
            break;
    }
    // Reached for Failed only; the other statuses have returned above.
    return failureError(answer);
}

}  // namespace

base::Result<std::string> SecretServiceStore::get(const std::string& service,
                                                  const std::string& user) {
    Answer answer = askKeyringHelper({Op::Get, limit_, service, user, {}});
    if (base::Error err = errorOf(answer)) return err;
    return std::move(answer.secret);
}

base::Error SecretServiceStore::set(const std::string& service, const std::string& user,
                                    const std::string& secret) {
    // Checked before the helper is started, so a refused secret is not sent to it.
    if (base::Error err = checkSetLimits(service, secret)) return err;
    return errorOf(askKeyringHelper({Op::Set, limit_, service, user, secret}));
}

base::Error SecretServiceStore::remove(const std::string& service, const std::string& user) {
    return errorOf(askKeyringHelper({Op::Remove, limit_, service, user, {}}));
}

}  // namespace session
