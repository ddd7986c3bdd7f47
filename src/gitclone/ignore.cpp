#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/fspath.h"
#include "gitclone/internal.h"
#include "gitclone/upload.h"

namespace gitclone {

std::string IgnoreLine(const std::string& path) {
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return {};
    const bool folder = path.back() == '/';
    const std::string name = folder ? path.substr(0, path.size() - 1) : path;
    // Anchored at the top, so that ".env" does not also hide a "docs/.env" nobody chose.
    std::string line = "/";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Pattern characters mean themselves; a trailing blank would be dropped unescaped.
        if (c == '\\' || c == '*' || c == '?' || c == '[' || c == '!' || c == '#' ||
            (c == ' ' && i + 1 == name.size())) {
            line += '\\';
        }
        line += c;
    }
    if (folder) line += '/';
    return line;
}

base::Result<bool> AppendIgnore(const std::string& dir, const std::vector<std::string>& lines) {
    const auto file = base::fsPath(dir) / ".gitignore";
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            text = all.str();
        }
    }
    // Keep the file's own line ends (Windows editors write CRLF).
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<std::string> present;
    {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            present.push_back(l);
        }
    }
    std::string added;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        if (std::find(present.begin(), present.end(), line) != present.end()) continue;
        present.push_back(line);
        added += line + eol;
    }
    if (added.empty()) return false;
    if (!text.empty() && text.back() != '\n') added.insert(0, eol);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << added;
    out.close();
    if (!out) {
        return gitError(Step::Add, Failure::GitFailed, ".gitignore could not be written");
    }
    return true;
}

}  // namespace gitclone
