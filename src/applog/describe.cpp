#include "apierror/error.h"
#include "applog/applog.h"
#include "base/error.h"

namespace applog {

std::string describe(const base::Error& err) {
    if (!err) return "no error";
    std::string text = err.message();
    if (const auto* api = err.as<apierror::Error>()) {
        text += " (status " + std::to_string(api->StatusCode) +
                (api->Code.empty() ? std::string() : ", code " + api->Code) + ")";
    }
    return text;
}

}  // namespace applog
