/*
 * Passes the target as one argument to the macOS "open" command.
 */
#include "base/process.h"
#include "browseropen/browseropen.h"

namespace browseropen {

base::Error Open(const std::string& target) {
    return base::startDetached({"open", {target}, {}, {}, {}});
}

}  // namespace browseropen
