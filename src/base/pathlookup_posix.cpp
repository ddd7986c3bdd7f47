/*
 * Resolves a program name to the absolute path of an executable regular file, or to nothing, by
 * testing candidates with stat and access.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/process.h"

namespace base {

namespace {
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    // A folder also passes X_OK when it may be entered, so S_ISREG has to rule it out.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::optional<std::string> lookPath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (name.front() == '/' && isExecutableFile(name)) return name;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest(path);
    while (true) {
        const auto colon = rest.find(':');
        // For the last entry colon is npos and substr takes the rest. "/bin::/opt" gives "/bin",
        // "" and "/opt".
        const std::string_view dir = rest.substr(0, colon);
        // Empty and relative entries would mean the current folder: never searched.
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate(dir);
            candidate += '/';
            candidate += name;
            if (isExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace base
