#pragma once

#include <string>
#include <vector>

namespace model {

// Whether a project's slug can name its folder under the root folder.
bool isUsableFolderName(const std::string& slug);
// The rule for each slug of a list, in order.
std::vector<bool> usableFolderNames(const std::vector<std::string>& slugs);

}  // namespace model
