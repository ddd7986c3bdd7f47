// apierror: how every answer of the service is read: its records (jsonread.h) and its error
// answers (error.h). Named after the error answers it read first; it reads every answer now.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "httpclient/client.h"

namespace apierror {

// The service's answer to an API call had a status other than the expected one. Carried as the
// payload of a base::Error: `if (auto* e = err.as<apierror::Error>()) …`.
struct Error {
    std::int64_t StatusCode = 0;
    std::string Code;     // from the error envelope; empty when the body has none
    std::string Message;  // from the error envelope; empty when the body has none

    // The service's message when it sent one, else "service error (<status>): <code>" (for the
    // log; ui words the user's text).
    std::string text() const;
};

// Makes the Error for an answer with an unexpected status. Never fails: a body that is empty,
// not JSON, or of another shape just leaves Code and Message empty. The returned base::Error's
// message is the Error's text.
base::Error Decode(std::int64_t status, std::string_view body);
// The same for an answer, its body read only until the request's deadline or until ctx ends
// (then Code and Message stay empty).
base::Error Decode(const base::Context& ctx, const httpclient::Response& answer);

}  // namespace apierror
