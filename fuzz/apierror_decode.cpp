// Decode never fails and always carries the Error record: the status as given, and the text
// shown is the service's message when it sent one, else the generic text with the code.

#include <cstring>

#include "apierror/error.h"
#include "apierror/jsonread.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes pick the status, the rest is the body.
    std::int64_t status = 500;
    if (size >= 2) {
        status = (data[0] << 8 | data[1]) % 1000;
        data += 2;
        size -= 2;
    }
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    const base::Error err = apierror::Decode(status, body);
    FUZZ_CHECK(bool(err), "no error for " + fuzz::show(body));
    const auto* record = err.as<apierror::Error>();
    FUZZ_CHECK(record != nullptr, "no Error record: " + err.message());
    FUZZ_CHECK(record->StatusCode == status, std::to_string(record->StatusCode));
    FUZZ_CHECK(err.message() == record->text(), err.message());
    const std::string generic = "service error (" + std::to_string(status) + "): " + record->Code;
    FUZZ_CHECK(err.message() == (record->Message.empty() ? generic : record->Message),
               err.message());
    // Code and message come only from a body that is JSON.
    if (!apierror::parseFirstValue(body).ok()) {
        FUZZ_CHECK(record->Code.empty() && record->Message.empty(), fuzz::show(body));
    }
    return 0;
}
