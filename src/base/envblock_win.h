#pragma once

#include <string>
#include <utility>
#include <vector>

namespace base {

// The environment block for CreateProcessW (CREATE_UNICODE_ENVIRONMENT): the entries of
// `inherited` (a block as GetEnvironmentStringsW returns it, or nullptr) with `entries` on top.
// Names compare without regard to case; a later entry replaces an earlier one and brings its own
// spelling. Windows expects the block sorted by name, case-insensitively.
std::wstring environmentBlock(const wchar_t* inherited,
                              const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace base
