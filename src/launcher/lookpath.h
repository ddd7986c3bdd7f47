#pragma once

#include <functional>
#include <optional>
#include <string>

namespace launcher {

// A PATH lookup: the full path of a program, or nothing (base::lookPath, or a stand-in in tests).
using LookPath = std::function<std::optional<std::string>(const std::string&)>;

}  // namespace launcher
