#pragma once

#include <string>

#include "base/error.h"

namespace devservice {

// Answers a waiting sign-in as the user does in the browser: posts the verification page's
// form for the user code in `verifyUrl` ("http://127.0.0.1:<port>/device?code=…"). For tests
// that drive the whole sign-in.
base::Error answerInBrowser(const std::string& verifyUrl, bool confirm);

}  // namespace devservice
