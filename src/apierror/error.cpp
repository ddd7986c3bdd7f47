/*
 * Turns a status and body into a base::Error: both public forms parse the body's first JSON value
 * and hand the result, even a failed one, to one shared function that fills the payload.
 */
#include "apierror/error.h"

#include "apierror/jsonread.h"

namespace apierror {

std::string Error::text() const {
    if (!Message.empty()) return Message;
    // With status 404 and no code this gives "service error (404): ", so the text is never empty.
    return "service error (" + std::to_string(StatusCode) + "): " + Code;
}

namespace {

base::Error decode(std::int64_t status, const base::Result<Json>& value) {
    Error e;
    e.StatusCode = status;
    // Lenient on purpose: each envelope field is taken when it is a string, whatever the rest is.
    if (value) {
        const Json* envelope = member(*value, "error");
        if (envelope && envelope->is_object()) {
            if (const Json* code = member(*envelope, "code"); code && code->is_string()) {
                e.Code = code->get<std::string>();
            }
            if (const Json* msg = member(*envelope, "message"); msg && msg->is_string()) {
                e.Message = msg->get<std::string>();
            }
        }
    }
    // Taken before the return, since e is moved into the payload there and argument order is
    // unspecified.
    std::string text = e.text();
    return base::Error::withPayload(std::move(text), std::move(e));
}

}  // namespace

base::Error Decode(std::int64_t status, std::string_view body) {
    return decode(status, parseFirstValue(body));
}

base::Error Decode(const base::Context& ctx, const httpclient::Response& answer) {
    return decode(answer.status, parseFirstValue(answer.body, ctx, answer.deadline));
}

}  // namespace apierror
