#pragma once

#include <filesystem>
#include <system_error>

namespace base {

// Removes a file or a folder with everything in it, as far as it can, and returns the first
// failure (none when the path does not exist). Links inside the tree (symbolic links, and on
// Windows junctions) are removed as links: what they point to is never entered or touched. On
// Windows read-only entries are made writable first, since git leaves its pack files read-only
// and the system refuses to delete those as they are.
std::error_code removeTree(const std::filesystem::path& root);

}  // namespace base
