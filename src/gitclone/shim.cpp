// Temporary bridge to the new git layer.
#include "gitclone/internal.h"
namespace gitclone {
// Passes everything but the progress callback on to a call without one, so nothing is reported
// through it here.
base::Error Clone(const base::Context& ctx, const std::string& rawURL, const std::string& target,
                  Credentials creds, ProgressFn) { return Clone(ctx, rawURL, target, creds); }
base::Error Push(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds, ProgressFn) { return Push(ctx, dir, rawURL, creds); }
base::Error Fetch(const base::Context& ctx, const std::string& dir, const std::string& rawURL, Credentials creds, ProgressFn) {
    const auto remote = authenticatedURL(rawURL, creds);
    if (!remote.ok()) return remote.error();
    // Fetching by URL without a refspec records the remote's HEAD in FETCH_HEAD, which Merge
    // reads, and moves no tracking refs.
    auto e = run(ctx, dir, {"fetch", remote->url}, remote->env);
    return e ? base::Error::wrap("git pull fehlgeschlagen: ", e) : base::Error{};
}
base::Error Merge(const base::Context& ctx, const std::string& dir) {
    // An error means FETCH_HEAD does not resolve, as before a first fetch: nothing to merge counts
    // as success.
    if (run(ctx, dir, {"rev-parse", "-q", "--verify", "FETCH_HEAD"})) return {};
    // --no-edit accepts the generated merge message, so git opens no editor.
    auto e = run(ctx, dir, {"merge", "--no-edit", "FETCH_HEAD"});
    return e ? base::Error::wrap("git pull fehlgeschlagen: ", e) : base::Error{};
}
base::Result<bool> HasIdentity(const base::Context&, const std::string&) { return true; }
base::Error SetGlobalIdentity(const base::Context& ctx, const std::string& name, const std::string& email) {
    // Two separate writes: if the second fails, the new name stays set.
    if (auto e = run(ctx, {}, {"config", "--global", "user.name", name})) return e;
    return run(ctx, {}, {"config", "--global", "user.email", email});
}
}
