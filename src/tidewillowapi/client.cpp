/*
 * Fetches the account and the project list over HTTP and reads the answers into records. Both
 * calls go through getRecord, which sends the bearer token, passes on a failed send, and gives the
 * body of a 200 answer to the caller's lambda. That lambda fills a local variable, which is
 * returned only when getRecord reports no error, so a partly read record is dropped.
 */
#include "tidewillowapi/client.h"

#include "apierror/error.h"
#include "apierror/jsonread.h"
#include "tidewillowapi/records.h"

namespace tidewillowapi {

namespace {

// GET path with the bearer token; the answer record is read by `read` when the status is 200.
template <class F>
base::Error getRecord(const Client& c, const base::Context& ctx, const std::string& path,
                      F&& read) {
    // The path is appended as it stands, so it must begin with "/".
    auto answer =
        c.HTTP.send(ctx, {"GET", c.BaseURL + path, {{"Authorization", "Bearer " + c.Token}}, {}});
    if (!answer.ok()) return answer.error();
    // Exactly 200 counts as success: another 2xx, such as 204, is handed to apierror::Decode as
    // well.
    if (answer->status != 200) return apierror::Decode(ctx, *answer);
    return apierror::readAnswer(ctx, *answer, std::forward<F>(read));
}

}  // namespace

void readAccount(apierror::Fields& f, Account& account) {
    f.text("handle", account.Handle)
        .text("gitlab_username", account.GitlabUsername)
        .text("gitlab_password", account.GitlabPassword);
}

void readProject(apierror::Fields& f, Project& p) {
    f.whole("id", p.ID)
        .text("name", p.Name)
        .text("slug", p.Slug)
        .text("git_url", p.GitURL)
        .text("created_at", p.CreatedAt);
}

Client NewClient(std::string baseURL, std::string token) {
    Client c;
    c.BaseURL = httpclient::trimTrailingSlashes(std::move(baseURL));
    c.Token = std::move(token);
    return c;
}

base::Result<Account> Client::GetAccount(const base::Context& ctx) const {
    Account account;
    const base::Error err = getRecord(*this, ctx, "/api/v1/account", [&](apierror::Fields& f) {
        f.object("account", [&](apierror::Fields& a) { readAccount(a, account); });
    });
    if (err) return err;
    return account;
}

base::Result<std::vector<Project>> Client::ListProjects(const base::Context& ctx) const {
    std::vector<Project> projects;
    const base::Error err = getRecord(*this, ctx, "/api/v1/projects", [&](apierror::Fields& f) {
        f.list("projects", projects, readProject);
    });
    if (err) return err;
    return projects;
}

}  // namespace tidewillowapi
