#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace installer {

// Which winget package installs a tool of the system check.
struct Package {
    std::string Name;      // the tool's display name, as in systemcheck::Tools
    std::string WinGetID;  // passed after "--id"
};

// The package table, in order. "npm" comes with Node.js.
extern const std::vector<Package> packages;

// Installs the tool with this display name through winget, bound to ctx. No error: installed.
base::Error Install(const base::Context& ctx, const std::string& name);

// The first row of packages whose Name equals name exactly (case matters, nothing trimmed).
std::optional<Package> findPackage(const std::string& name);

// Runs one non-interactive winget installation of the package, bound to ctx.
base::Error installWinGet(const base::Context& ctx, const Package& package);

// s in double quotes with backslash escapes, as a "%q" format writes it: \" and \\, the usual
// escapes of control characters, \xNN for bytes that are not UTF-8, \uNNNN for invisible
// characters; everything printable (umlauts too) stays as it is.
std::string quoted(std::string_view s);

}  // namespace installer
