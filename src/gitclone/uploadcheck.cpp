#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/fspath.h"
#include "gitclone/internal.h"
#include "gitclone/upload.h"

namespace gitclone {

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithIgnoringCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

// File names that hold keys and passwords. Names are compared without case: Windows users'
// files keep whatever case an editor gave them.
struct NameRule {
    enum class Match { Exact, Prefix, Suffix };
    Match match;
    std::string_view text;
};
constexpr std::array kSecretNames = {
    NameRule{NameRule::Match::Exact, ".env"},              // environment with API keys
    NameRule{NameRule::Match::Prefix, ".env."},            // .env.local, .env.production …
    NameRule{NameRule::Match::Prefix, ".env-"},            // .env-local
    NameRule{NameRule::Match::Prefix, ".env_"},            // .env_prod
    NameRule{NameRule::Match::Suffix, ".env"},             // prod.env
    NameRule{NameRule::Match::Exact, ".envrc"},            // direnv
    NameRule{NameRule::Match::Exact, ".dev.vars"},         // Cloudflare Workers' local secrets
    NameRule{NameRule::Match::Exact, ".npmrc"},            // npm registry tokens
    NameRule{NameRule::Match::Exact, ".pypirc"},           // Python package upload tokens
    NameRule{NameRule::Match::Exact, ".netrc"},            // logins for curl, git, ftp
    NameRule{NameRule::Match::Exact, "_netrc"},            // the same, Windows' name
    NameRule{NameRule::Match::Exact, ".git-credentials"},  // git's stored passwords
    NameRule{NameRule::Match::Exact, "credentials"},       // cloud command-line logins
    NameRule{NameRule::Match::Exact, "credentials.json"},  // Google and other service logins
    NameRule{NameRule::Match::Exact, "secrets.toml"},      // Streamlit and others
    NameRule{NameRule::Match::Suffix, ".pem"},             // TLS and SSH keys in PEM form
    NameRule{NameRule::Match::Suffix, ".key"},             // private keys
    NameRule{NameRule::Match::Suffix, ".p8"},              // Apple and other PKCS #8 keys
    NameRule{NameRule::Match::Suffix, ".p12"},             // PKCS #12 key stores
    NameRule{NameRule::Match::Suffix, ".pfx"},             // the same, Windows' name
    NameRule{NameRule::Match::Suffix, ".ppk"},             // PuTTY keys
    NameRule{NameRule::Match::Suffix, ".keystore"},        // Java and Android key stores
    NameRule{NameRule::Match::Suffix, ".jks"},             // Java key stores
    NameRule{NameRule::Match::Prefix, "id_rsa"},           // SSH keys (and their .pub)
    NameRule{NameRule::Match::Prefix, "id_ed25519"},       // SSH keys (and their .pub)
    NameRule{NameRule::Match::Prefix, "id_ecdsa"},         // SSH keys (and their .pub)
    NameRule{NameRule::Match::Prefix, "id_dsa"},           // SSH keys (and their .pub)
    NameRule{NameRule::Match::Suffix, ".sqlite"},          // databases: users' data
    NameRule{NameRule::Match::Suffix, ".sqlite3"},         // databases: users' data
    NameRule{NameRule::Match::Suffix, ".db"},              // databases: users' data
    NameRule{NameRule::Match::Suffix, ".tfvars"},          // Terraform variables
    NameRule{NameRule::Match::Suffix, ".tfstate"},         // Terraform state, with secrets in it
};
// Templates that list the variables without their values.
constexpr std::array<std::string_view, 3> kEnvTemplates = {".env.example", ".env.sample",
                                                           ".env.template"};

// Prefixes of API keys; a key follows with at least minChars of [A-Za-z0-9_-].
struct KeyRule {
    std::string_view prefix;
    std::size_t minChars;
};
constexpr std::array kKeyPrefixes = {
    KeyRule{"sk-proj-", 20},     // OpenAI project keys
    KeyRule{"sk-ant-", 20},      // Anthropic
    KeyRule{"sk-", 20},          // OpenAI
    KeyRule{"sk_live_", 20},     // Stripe secret key
    KeyRule{"rk_live_", 20},     // Stripe restricted key
    KeyRule{"ghp_", 20},         // GitHub personal access token
    KeyRule{"gho_", 20},         // GitHub OAuth token
    KeyRule{"ghs_", 20},         // GitHub app installation token
    KeyRule{"github_pat_", 20},  // GitHub fine-grained token
    KeyRule{"glpat-", 20},       // GitLab personal access token
    KeyRule{"npm_", 30},         // npm access token
    KeyRule{"pypi-", 40},        // PyPI upload token
    KeyRule{"hf_", 30},          // Hugging Face
    KeyRule{"gsk_", 40},         // Groq
    KeyRule{"AKIA", 16},         // AWS access key id: exactly 16 characters follow
    KeyRule{"AIza", 20},         // Google API key
    KeyRule{"xoxb-", 20},        // Slack bot token
    KeyRule{"xoxp-", 20},        // Slack user token
};

// Connection strings that carry a password: "postgres://user:password@host".
constexpr std::array<std::string_view, 12> kDatabaseSchemes = {
    "postgres", "postgresql", "mysql", "mariadb", "mongodb", "mongodb+srv",
    "redis",    "rediss",     "amqp",  "amqps",   "mssql",   "sqlserver"};

bool keyChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
}

// Folders of installed packages and build output: never the user's own work.
constexpr std::array<std::string_view, 8> kGeneratedFolders = {
    "node_modules", ".venv", "venv", "__pycache__", "dist", "build", ".next", "target"};

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "web/node_modules/" for "web/node_modules/a/b.js"; empty when no folder of the path is a
// generated one.
std::string generatedFolder(std::string_view path) {
    std::size_t begin = 0;
    for (;;) {
        const auto slash = path.find('/', begin);
        if (slash == std::string_view::npos) return {};
        const auto part = path.substr(begin, slash - begin);
        for (auto name : kGeneratedFolders) {
            if (part == name) return std::string(path.substr(0, slash + 1));
        }
        begin = slash + 1;
    }
}

ChangeLine::Kind lineKind(StatusEntry::Kind k) {
    switch (k) {
        case StatusEntry::Kind::Added:
        case StatusEntry::Kind::Untracked:
            return ChangeLine::Kind::New;
        case StatusEntry::Kind::Deleted:
            return ChangeLine::Kind::Deleted;
        case StatusEntry::Kind::Renamed:
            return ChangeLine::Kind::Renamed;
        case StatusEntry::Kind::Modified:
        case StatusEntry::Kind::Unmerged:
            break;
    }
    return ChangeLine::Kind::Modified;
}

std::filesystem::path fsPath(const std::string& dir, const std::string& rel) {
    return base::fsPath(dir) / base::fsPath(rel);
}

}  // namespace

bool SecretName(std::string_view path) {
    const auto name = baseName(path);
    for (auto t : kEnvTemplates) {
        if (equalsIgnoringCase(name, t)) return false;
    }
    for (const auto& rule : kSecretNames) {
        switch (rule.match) {
            case NameRule::Match::Exact:
                if (equalsIgnoringCase(name, rule.text)) return true;
                break;
            case NameRule::Match::Prefix:
                if (startsWithIgnoringCase(name, rule.text)) return true;
                break;
            case NameRule::Match::Suffix:
                if (name.size() > rule.text.size() && endsWithIgnoringCase(name, rule.text))
                    return true;
                break;
        }
    }
    return false;
}

std::string SecretKind(std::string_view text) {
    // "-----BEGIN RSA PRIVATE KEY-----", "-----BEGIN OPENSSH PRIVATE KEY-----",
    // "-----BEGIN PGP PRIVATE KEY BLOCK-----", …
    for (std::size_t at = text.find("-----BEGIN"); at != std::string_view::npos;
         at = text.find("-----BEGIN", at + 1)) {
        const auto lineEnd = text.find('\n', at);
        const auto line =
            text.substr(at, lineEnd == std::string_view::npos ? text.npos : lineEnd - at);
        if (line.find("PRIVATE KEY-----") != std::string_view::npos ||
            line.find("PRIVATE KEY BLOCK-----") != std::string_view::npos) {
            return "-----BEGIN … PRIVATE KEY-----";
        }
    }
    for (const auto& rule : kKeyPrefixes) {
        for (std::size_t at = text.find(rule.prefix); at != std::string_view::npos;
             at = text.find(rule.prefix, at + 1)) {
            // Part of a longer word ("task-…", "disk-…") is no key.
            if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]))) continue;
            std::size_t n = 0;
            for (std::size_t i = at + rule.prefix.size(); i < text.size() && keyChar(text[i]); ++i)
                ++n;
            if (n >= rule.minChars) return std::string(rule.prefix) + "…";
        }
    }
    for (auto scheme : kDatabaseSchemes) {
        const std::string start = std::string(scheme) + "://";
        for (std::size_t at = text.find(start); at != std::string_view::npos;
             at = text.find(start, at + 1)) {
            if (at > 0 &&
                (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '+')) {
                continue;
            }
            // user ":" password "@", all before the host; a placeholder ("${DB_PASS}",
            // "<password>") is no password.
            const auto rest = text.substr(at + start.size());
            const auto end = rest.find_first_of("/ \t\r\n\"'");
            const auto authority = rest.substr(0, end);
            const auto colon = authority.find(':');
            const auto atSign = authority.rfind('@');
            if (colon == std::string_view::npos || atSign == std::string_view::npos ||
                atSign < colon + 2) {
                continue;
            }
            const char first = authority[colon + 1];
            if (first == '$' || first == '{' || first == '<' || first == '%') continue;
            return start + "…:…@";
        }
    }
    return {};
}

bool SecretText(std::string_view text) {
    return !SecretKind(text).empty();
}

std::vector<std::string> ChangeLine::pathspecs() const {
    if (hold == Hold::Generated) return {path.substr(0, path.size() - 1)};
    if (kind == Kind::Renamed && !origPath.empty()) return {path, origPath};
    return {path};
}

std::vector<ChangeLine> GroupChanges(const std::vector<StatusEntry>& entries) {
    std::vector<ChangeLine> lines;
    lines.reserve(entries.size());
    // Folder → its line; a folder's line takes the place of its first file.
    std::map<std::string, std::size_t> folders;
    for (const auto& e : entries) {
        if (e.kind == StatusEntry::Kind::Unmerged) continue;
        const bool tracked = e.kind != StatusEntry::Kind::Untracked;
        std::string folder = generatedFolder(e.path);
        if (folder.empty() && e.kind == StatusEntry::Kind::Renamed) {
            folder = generatedFolder(e.origPath);
        }
        if (!folder.empty()) {
            auto [it, added] = folders.emplace(folder, lines.size());
            if (added) {
                ChangeLine line;
                line.kind = lineKind(e.kind);
                line.path = folder;
                line.files = 0;
                line.hold = Hold::Generated;
                lines.push_back(std::move(line));
            }
            ChangeLine& line = lines[it->second];
            if (line.files > 0 && line.kind != lineKind(e.kind)) {
                line.kind = ChangeLine::Kind::Modified;  // new, changed and deleted files mixed
            }
            ++line.files;
            line.tracked = line.tracked || tracked;
            line.staged = line.staged || e.staged;
            continue;
        }
        ChangeLine line;
        line.kind = lineKind(e.kind);
        line.path = e.path;
        line.origPath = e.origPath;
        line.tracked = tracked;
        line.staged = e.staged;
        // A secret keeps being one under a new name.
        if (SecretName(e.path) || (!e.origPath.empty() && SecretName(e.origPath)))
            line.hold = Hold::Secret;
        lines.push_back(std::move(line));
    }
    return lines;
}

base::Error CheckFiles(const base::Context& ctx, const std::string& dir,
                       std::vector<ChangeLine>& lines) {
    std::string buffer(kScanBytes, '\0');
    for (auto& line : lines) {
        if (line.hold != Hold::None || line.kind == ChangeLine::Kind::Deleted) continue;
        if (base::Error e = ctx.err()) return e;
        const auto file = fsPath(dir, line.path);
        std::error_code ec;
        // A link is uploaded as a link, never as what it points at.
        const auto status = std::filesystem::symlink_status(file, ec);
        if (ec || !std::filesystem::is_regular_file(status)) continue;
        const auto size = std::filesystem::file_size(file, ec);
        if (ec) continue;
        if (size > kTooLargeBytes) {
            line.hold = Hold::TooLarge;
            continue;
        }
        if (size > kHugeBytes) {
            line.hold = Hold::Huge;
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::string_view head(buffer.data(), static_cast<std::size_t>(in.gcount()));
        // Binary files are not scanned (as git tells them apart: a NUL byte near the start).
        if (head.find('\0') != std::string_view::npos) continue;
        if (SecretText(head)) line.hold = Hold::Secret;
    }
    return {};
}

std::vector<std::string> SecretNamePathspecs() {
    std::vector<std::string> specs;
    for (const auto& rule : kSecretNames) {
        const std::string text(rule.text);
        switch (rule.match) {
            case NameRule::Match::Exact:
                specs.push_back(":(glob,icase)**/" + text);
                break;
            case NameRule::Match::Prefix:
                specs.push_back(":(glob,icase)**/" + text + "*");
                break;
            case NameRule::Match::Suffix:
                specs.push_back(":(glob,icase)**/?*" + text);
                break;
        }
    }
    for (auto t : kEnvTemplates) specs.push_back(":(exclude,glob,icase)**/" + std::string(t));
    return specs;
}

std::string SecretTextPattern() {
    std::string pattern = "-----BEGIN.*PRIVATE KEY( BLOCK)?-----";  // "." stops at line ends
    for (const auto& rule : kKeyPrefixes) {
        pattern += "|(^|[^A-Za-z0-9])" + std::string(rule.prefix) + "[A-Za-z0-9_-]{" +
                   std::to_string(rule.minChars) + ",}";
    }
    // Wider than SecretKind (placeholders pass here): the lines it finds are judged by it.
    for (auto scheme : kDatabaseSchemes) {
        std::string escaped;
        for (char c : scheme) {
            if (c == '+') escaped += '\\';
            escaped += c;
        }
        pattern += "|" + escaped + "://[^/@ ]*:[^/@ ]+@";
    }
    return pattern;
}

}  // namespace gitclone
