#include "base/removetree.h"

namespace base {

// Here remove_all already removes links as links, and a read-only file goes with its folder.
std::error_code removeTree(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return ec;
}

}  // namespace base
