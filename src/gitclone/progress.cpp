// Reading git's progress: the percentages of a transfer as it runs, and the progress lines left
// out of the words an error shows.
#include <algorithm>
#include <regex>

#include "gitclone/internal.h"

namespace gitclone {

namespace {

const std::regex& percentFigure() {
    static const std::regex re(R"(([0-9]{1,3})% \(([0-9]+)/([0-9]+)\))");
    return re;
}

bool isProgressLine(const std::string& line) {
    // "Enumerating objects: 202, done." and "Total 3 (delta 0), reused …" in any language: a
    // title, a count and at most a short word; a word, a count and a bracketed word and count.
    static const std::regex counting(R"(^(remote: *)?[^:]+: +[0-9]+(, [^ ,.]+\.)? *$)");
    static const std::regex total(R"(^(remote: *)?[^ ]+ [0-9]+ \([^ ]+ [0-9]+\).*$)");
    return std::regex_search(line, percentFigure()) || std::regex_match(line, counting) ||
           std::regex_match(line, total);
}

}  // namespace

std::string withoutProgress(const std::string& text) {
    std::string kept;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(begin, end - begin);
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
        if (!piece.empty() && !isProgressLine(piece)) kept += piece + "\n";
        begin = end + 1;
    }
    return kept;
}

void ProgressReader::feed(std::string_view chunk) {
    for (char c : chunk) {
        if (c == '\r' || c == '\n') {
            line(partial_);
            partial_.clear();
        } else if (partial_.size() < 4096) {
            partial_ += c;
        }
    }
}

void ProgressReader::line(const std::string& text) {
    std::smatch m;
    if (!std::regex_search(text, m, percentFigure())) return;
    const int percent = std::min(100, std::stoi(m[1].str()));
    // The words before the figure name the phase; they are translated, but stay the same
    // within one run, so telling them apart is enough.
    std::string title = m.prefix().str();
    while (!title.empty() && (title.back() == ' ' || title.back() == ':')) title.pop_back();
    const auto [it, inserted] = phases_.emplace(title, static_cast<int>(phases_.size()));
    (void)inserted;
    if (percent == lastPercent_ && it->second == lastPhase_) return;
    lastPercent_ = percent;
    lastPhase_ = it->second;
    if (report_) report_(Progress{percent, it->second});
}

}  // namespace gitclone
