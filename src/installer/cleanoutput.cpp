#include <vector>

#include "base/trim.h"
#include "installer/installer.h"

namespace installer {

namespace {

// Terminal control sequences (ESC "[" … final letter), which winget writes for colours and the
// cursor even when its output is a pipe.
std::string withoutEscapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
            i += 2;
            while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// What stays visible of a line that was rewritten with "\r": its last frame with any text.
std::string_view lastFrame(std::string_view line) {
    std::string_view last;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find('\r', start);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view frame = line.substr(start, end - start);
        if (frame.find_first_not_of(" \t") != std::string_view::npos) last = frame;
        start = end + 1;
    }
    return last;
}

bool isProgress(std::string_view line) {
    // Block bars: "██████▒▒▒▒  12.0 MB / 40.0 MB".
    if (line.find("\u2588") != std::string_view::npos ||
        line.find("\u2592") != std::string_view::npos) {
        return true;
    }
    // The spinner: one of - \ | / at a time.
    return line.find_first_not_of("-\\|/ ") == std::string_view::npos;
}

}  // namespace

std::string cleanOutput(std::string_view raw, std::size_t tail) {
    const std::string text = withoutEscapes(raw);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line =
            base::trimSpace(lastFrame(std::string_view(text).substr(start, end - start)));
        start = end + 1;
        if (!line.empty() && !isProgress(line)) lines.push_back(std::move(line));
    }
    if (lines.empty()) return {};
    std::string out = lines.front();
    const std::size_t first = lines.size() - std::min(tail, lines.size() - 1);
    if (first > 1) out += "\n…";
    for (std::size_t i = first; i < lines.size(); ++i) out += "\n" + lines[i];
    return out;
}

}  // namespace installer
