// Every record the service sends, read from any body by the same reading rules and key chains as
// the device sign-in and the account and project clients (the account and project records and
// their readers are the client's own). A reading either succeeds or fails with a reading error;
// it never throws, crashes, or fails with anything else.

#include <string_view>

#include "apierror/jsonread.h"
#include "fuzzcheck.h"
#include "tidewillowapi/records.h"

namespace {

struct DeviceCode {
    std::string DeviceCode, UserCode, VerifyURL;
    std::int64_t ExpiresIn = 0, Interval = 0;
};
struct Poll {
    std::string Status, Token;
};

void checkReadingError(const base::Error& err, const httpclient::Response& answer) {
    if (!err) return;
    FUZZ_CHECK(err.as<apierror::ReadingError>() != nullptr,
               err.message() + " for " + fuzz::show(answer.body));
    FUZZ_CHECK(err.message().rfind("answer not readable: ", 0) == 0, err.message());
}

void readAll(const httpclient::Response& answer) {
    DeviceCode code;
    checkReadingError(apierror::readAnswer(answer,
                                           [&](apierror::Fields& f) {
                                               f.text("device_code", code.DeviceCode)
                                                   .text("user_code", code.UserCode)
                                                   .text("verify_url", code.VerifyURL)
                                                   .whole("expires_in", code.ExpiresIn)
                                                   .whole("interval", code.Interval);
                                           }),
                      answer);

    Poll poll;
    checkReadingError(
        apierror::readAnswer(
            answer,
            [&](apierror::Fields& f) { f.text("status", poll.Status).text("token", poll.Token); }),
        answer);

    tidewillowapi::Account account;
    checkReadingError(apierror::readAnswer(answer,
                                           [&](apierror::Fields& f) {
                                               f.object("account", [&](apierror::Fields& a) {
                                                   tidewillowapi::readAccount(a, account);
                                               });
                                           }),
                      answer);

    std::vector<tidewillowapi::Project> projects;
    const base::Error err = apierror::readAnswer(answer, [&](apierror::Fields& f) {
        f.list("projects", projects, tidewillowapi::readProject);
    });
    checkReadingError(err, answer);
    if (!err) {
        // A list read in full has one record per element.
        const auto value = apierror::parseFirstValue(answer.body);
        FUZZ_CHECK(value.ok(), "read a body that does not parse: " + fuzz::show(answer.body));
        const apierror::Json* list = apierror::member(*value, "projects");
        const std::size_t expected = list && list->is_array() ? list->size() : 0;
        FUZZ_CHECK(projects.size() == expected, std::to_string(projects.size()));
    } else {
        FUZZ_CHECK(projects.empty(), "a failed list was kept");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    httpclient::Response answer;
    answer.status = 200;
    answer.body.assign(reinterpret_cast<const char*>(data), size);
    readAll(answer);
    // The same body as the part kept of a longer answer.
    answer.truncated = true;
    readAll(answer);
    return 0;
}
