#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "base/result.h"

namespace devservice {

base::Result<nlohmann::json> readJsonFile(const std::string& path);
// Replaces the file at once (no half-written file after a crash), readable by the owner only.
base::Error writeJsonFile(const std::string& path, const nlohmann::json& value);

}  // namespace devservice
