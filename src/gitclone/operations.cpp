#include <filesystem>

#include "gitclone/internal.h"

namespace gitclone {

namespace {

base::Error step(const char* prefix, const base::Error& cause) {
    return cause ? base::Error::wrap(prefix, cause) : base::Error{};
}

bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

base::Result<bool> listsSomething(const base::Context& ctx, const std::string& dir,
                                  const std::vector<std::string>& args, const char* prefix) {
    if (!Available()) return ErrGitNotInstalled;
    auto out = runOutput(ctx, dir, args);
    if (!out.ok()) return base::Error::wrap(prefix, out.error());
    return !isBlank(out.value());
}

}  // namespace

base::Error Clone(const base::Context& ctx, const std::string& rawURL, const std::string& target,
                  Credentials creds) {
    if (!Available()) return ErrGitNotInstalled;
    std::error_code ec;
    const std::filesystem::path targetPath(std::u8string(target.begin(), target.end()));
    // Anything there, even a plain file, stops the clone; a failed query lets git decide.
    if (std::filesystem::exists(targetPath, ec) && !ec) {
        return base::Error::make("Zielordner existiert bereits: " + target);
    }
    const auto remote = authenticatedURL(rawURL, creds);
    if (!remote.ok()) return remote.error();

    if (auto err = run(ctx, {}, {"clone", remote->url, target}, remote->env)) {
        return step("git clone fehlgeschlagen: ", err);
    }
    // The remote keeps no user-info, whatever the raw URL carried.
    const std::string origin = stripUserInfo(NormalizeURL(rawURL));
    return step("Remote-URL konnte nach dem Klonen nicht bereinigt werden: ",
                run(ctx, target, {"remote", "set-url", "origin", origin}));
}

base::Error Pull(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds) {
    if (!Available()) return ErrGitNotInstalled;
    const auto remote = authenticatedURL(rawURL, creds);
    if (!remote.ok()) return remote.error();

    // A merge, whatever pull.rebase says: since git 2.33 a plain pull refuses diverged
    // histories unless told how, and the conflict handling of the caller expects a merge.
    const auto err = run(ctx, dir, {"pull", "--no-rebase", remote->url}, remote->env);
    if (!err) return {};
    // A remote without any branch (a project that is still empty) has nothing to merge; the push
    // that follows creates the branch. Asking the remote is sturdier than reading git's message,
    // which depends on the user's language and git's version.
    const auto heads = runOutput(ctx, dir, {"ls-remote", "--heads", remote->url}, remote->env);
    if (heads.ok() && isBlank(heads.value())) return {};
    return base::Error::wrap("git pull fehlgeschlagen: ", err);
}

base::Error Push(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds) {
    if (!Available()) return ErrGitNotInstalled;
    const auto remote = authenticatedURL(rawURL, creds);
    if (!remote.ok()) return remote.error();
    return step("git push fehlgeschlagen: ", run(ctx, dir, {"push", remote->url}, remote->env));
}

base::Result<bool> HasChanges(const base::Context& ctx, const std::string& dir) {
    return listsSomething(ctx, dir, {"status", "--porcelain"}, "git status fehlgeschlagen: ");
}

base::Result<bool> HasConflicts(const base::Context& ctx, const std::string& dir) {
    return listsSomething(ctx, dir, {"diff", "--name-only", "--diff-filter=U"},
                          "git diff fehlgeschlagen: ");
}

base::Error Commit(const base::Context& ctx, const std::string& dir, const std::string& message) {
    if (!Available()) return ErrGitNotInstalled;
    if (auto err = run(ctx, dir, {"add", "-A"})) return step("git add fehlgeschlagen: ", err);
    return step("git commit fehlgeschlagen: ", run(ctx, dir, {"commit", "-m", message}));
}

}  // namespace gitclone
