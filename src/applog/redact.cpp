#include <QRegularExpression>
#include <QString>

#include "applog/applog.h"

namespace applog {

namespace {

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> list = [] {
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        return std::vector<Rule>{
            // The whole header value, whatever the scheme (Bearer, Basic, token …).
            {QRegularExpression(
                 QStringLiteral(R"((authorization\s*["']?\s*[:=]\s*["']?)[^"'\r\n]*)"), ci),
             QStringLiteral("\\1[redacted]")},
            {QRegularExpression(QStringLiteral(R"(\b(bearer|basic)\s+[A-Za-z0-9._~+/=-]{4,})"), ci),
             QStringLiteral("\\1 [redacted]")},
            // scheme://user:password@host: everything before the last "@" of the authority (a
            // password may hold an "@" of its own).
            {QRegularExpression(QStringLiteral(R"(([a-z][a-z0-9+.-]*://)[^/\s"']+@)"), ci),
             QStringLiteral("\\1[redacted]@")},
            // key=value, key: value, "key": "value" for every name that holds a secret; a quoted
            // value goes whole, spaces and escaped quotes and all.
            {QRegularExpression(
                 QStringLiteral(
                     R"((["']?\b[a-z_-]*(?:token|password|passwd|pwd|secret|device_code|user_code|usercode|devicecode|credential|api[_-]?key)s?["']?\s*[:=]\s*)(?:"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|[^"'&\s,;}]+))"),
                 ci),
             QStringLiteral("\\1[redacted]")},
            // The sign-in page's address carries the code as a query parameter.
            {QRegularExpression(QStringLiteral(R"(([?&]code=)[^&\s"']+)"), ci),
             QStringLiteral("\\1[redacted]")},
            // The service's token form and the user code's form, wherever they stand.
            {QRegularExpression(QStringLiteral(R"(\btw_[A-Za-z0-9_-]{8,})")),
             QStringLiteral("[redacted]")},
            // A GitLab access token, which git's credentials for the project are.
            {QRegularExpression(QStringLiteral(R"(\bglpat-[A-Za-z0-9_-]{8,})")),
             QStringLiteral("[redacted]")},
            {QRegularExpression(QStringLiteral(R"(\b[A-Z0-9]{4}-[A-Z0-9]{4}\b)")),
             QStringLiteral("[redacted]")},
        };
    }();
    return list;
}

}  // namespace

std::string redact(std::string_view line) {
    QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    for (const Rule& rule : rules()) text.replace(rule.pattern, rule.replacement);
    return text.toStdString();
}

}  // namespace applog
