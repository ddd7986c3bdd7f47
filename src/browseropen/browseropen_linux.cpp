#include "base/process.h"
#include "browseropen/browseropen.h"

namespace browseropen {

// xdg-open picks the desktop's handler; the target is its one argument, not shell text.
base::Error Open(const std::string& target) {
    return base::startDetached({"xdg-open", {target}, {}, {}, {}});
}

}  // namespace browseropen
