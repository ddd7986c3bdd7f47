/*
 * Takes the text from the error code's own category, unmapped.
 */
#include "base/errortext.h"

namespace base {

std::string errorText(const std::error_code& ec) {
    return ec.message();
}

}  // namespace base
