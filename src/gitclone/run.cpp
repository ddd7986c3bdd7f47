#include <cctype>

#include "base/process.h"
#include "gitclone/internal.h"

namespace gitclone {

const base::Error ErrGitNotInstalled = base::Error::make("Git ist nicht installiert");

namespace {

std::string trimmed(const std::string& s) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && isSpace(s[begin])) ++begin;
    while (end > begin && isSpace(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

}  // namespace

bool Available() {
    return base::lookPath("git").has_value();
}

base::Result<std::string> runOutput(const base::Context& ctx, const std::string& dir,
                                    const std::vector<std::string>& args, const EnvList& env) {
    base::Command cmd{"git", args, dir, env, std::nullopt};
    // Last, so it wins over an inherited value: git must never wait for a password on a console.
    cmd.env.emplace_back("GIT_TERMINAL_PROMPT", "0");
    base::RunOutput out = base::run(ctx, cmd);
    if (out.error) {
        // git's words are the message; how it ended (status, kill) is not part of it.
        return base::Error::make(stripUserInfo(trimmed(out.output)));
    }
    return std::move(out.output);
}

base::Error run(const base::Context& ctx, const std::string& dir,
                const std::vector<std::string>& args, const EnvList& env) {
    return runOutput(ctx, dir, args, env).error();
}

}  // namespace gitclone
