#pragma once

// Package-private parts of gitclone, shared by its sources and its tests.

#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"
#include "gitclone/gitclone.h"

namespace gitclone {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// What one git run that talks to the remote gets: the URL for its command line, which never
// carries the credentials, and the environment entries that hand them to that run only.
struct AuthenticatedRemote {
    std::string url;
    EnvList env;
};

// Checks the raw URL and prepares the credentials for one git run. Fails with
// "ungültige Git-URL: …" for a URL git could read as an option, or for one that cannot take
// credentials when a password is given. Without a password the normalised URL is returned as
// it is and git's own configuration decides about credentials.
base::Result<AuthenticatedRemote> authenticatedURL(const std::string& raw,
                                                   const Credentials& creds);

// Removes the user-info from every "scheme://user:password@host" URL in text.
std::string stripUserInfo(const std::string& text);

// Runs git with args in dir (empty: the current folder), with env and then
// "GIT_TERMINAL_PROMPT=0" on top of the inherited environment. On success returns git's
// combined output unchanged; on failure an error whose text is that output, trimmed and
// without user-info in URLs.
base::Result<std::string> runOutput(const base::Context& ctx, const std::string& dir,
                                    const std::vector<std::string>& args, const EnvList& env = {});
base::Error run(const base::Context& ctx, const std::string& dir,
                const std::vector<std::string>& args, const EnvList& env = {});

}  // namespace gitclone
