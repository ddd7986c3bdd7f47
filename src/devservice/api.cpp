/*
 * Serves the JSON endpoints for device sign-in, sign-out, account and projects. mountApi binds
 * each route to a handler, and the handlers share one ServiceState. A sign-in starts in
 * requestCode, which issues a device code and a user code, and goes on in pollToken, which the
 * client calls until the sign-in is confirmed, denied or expired. The token it hands out then
 * travels in the Authorization header of the other calls; account and projects check it through
 * requireToken before they answer.
 */
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "devservice/state.h"

namespace devservice {
namespace {

using nlohmann::json;

// dump() throws on strings that are not valid UTF-8, so text put into body has to be UTF-8.
void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& code,
               const std::string& message) {
    // The nested braces become an object "error" holding "code" and "message". Programs branch on
    // the code, so changing one breaks clients; the message is for people.
    sendJson(res, status, {{"error", {{"code", code}, {"message", message}}}});
}

// Gives what follows the scheme, or an empty string when the header is missing, too short or of
// another scheme.
std::string bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "bearer ";
    if (header.size() <= scheme.size()) return {};
    // HTTP scheme names ignore case: "BEARER abc" gives "abc". Only the header's side is folded,
    // so the constant has to stay lower case.
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i]) return {};
    }
    return header.substr(scheme.size());
}

// Answers 401 and returns false unless the request carries a token that is still valid.
bool requireToken(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    if (state.tokens.valid(bearerToken(req))) return true;
    res.set_header("WWW-Authenticate", "Bearer");
    sendError(res, 401, "unauthorized",
              "Nicht angemeldet oder Anmeldung abgelaufen. Bitte neu anmelden.");
    return false;
}

void requestCode(ServiceState& state, httplib::Response& res) {
    const auto issued = state.signIns.issue();
    // deviceauth::Client::RequestCode takes any status but 201 as an error and reads both numbers
    // as seconds, so the status and the unit of the counts are part of the contract.
    sendJson(res, 201,
             {{"device_code", issued.deviceCode},
              {"user_code", issued.userCode},
              {"verify_url", state.origin + "/device?code=" + issued.userCode},
              {"expires_in", state.codeLifetime.count()},
              {"interval", state.pollInterval.count()}});
    state.log("Anmeldung begonnen, wartet auf Bestätigung im Browser");
}

void pollToken(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("device_code")) {
        sendError(res, 400, "invalid_request", "device_code fehlt");
        return;
    }
    // Pending and Confirmed answer with 200; the other outcomes are errors, which the client tells
    // apart by their code and not by the status.
    switch (state.signIns.poll(req.get_param_value("device_code"))) {
        case SignIns::Poll::Pending:
            // The empty token is what keeps the client polling: pollOnce does not look at the
            // status text.
            sendJson(res, 200, {{"status", "pending"}, {"token", ""}});
            return;
        case SignIns::Poll::Confirmed: {
            base::Error err;
            // The error has to be checked before the token goes out: one that could not be saved
            // is not handed over. pollOnce marks the 500 as transient, so polling can go on.
            const std::string token = state.tokens.issue(&err);
            if (err) {
                state.log("Token kann nicht gespeichert werden: " + err.message());
                sendError(res, 500, "server_error", "Das Token konnte nicht gespeichert werden.");
                return;
            }
            sendJson(res, 200, {{"status", "confirmed"}, {"token", token}});
            state.log("Angemeldet: " + state.data.account.handle + " (Token ausgegeben)");
            return;
        }
        case SignIns::Poll::Denied:
            sendError(res, 403, "access_denied", "Die Anmeldung wurde im Browser abgelehnt.");
            return;
        case SignIns::Poll::Expired:
            state.log("Anmeldung abgelaufen, bevor sie bestätigt wurde");
            sendError(res, 400, "expired_token", "Der Gerätecode ist abgelaufen.");
            return;
        case SignIns::Poll::Unknown:
            sendError(res, 400, "invalid_device_code", "Der Gerätecode ist unbekannt.");
            return;
    }
}

void logout(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    base::Error err;
    if (!state.tokens.withdraw(bearerToken(req), &err)) {
        // Called for its 401 answer, so its result is not needed here.
        requireToken(state, req, res);
        return;
    }
    // A failed save goes to the log only; the client still gets 204.
    if (err) state.log("Abmeldung nicht gespeichert: " + err.message());
    res.status = 204;
    state.log("Abgemeldet: Token zurückgezogen");
}

void account(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    if (!requireToken(state, req, res)) return;
    const Account& a = state.data.account;
    sendJson(res, 200,
             {{"account",
               {{"handle", a.handle},
                {"gitlab_username", a.gitlabUsername},
                {"gitlab_password", a.gitlabPassword}}}});
}

void projects(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    if (!requireToken(state, req, res)) return;
    // Starts as an array so that an empty project list is sent as []; a default json value would
    // be sent as null.
    json list = json::array();
    for (const Project& p : state.data.projects) {
        // The clone address is put together for each answer: the slug "demo" gives the origin
        // followed by "/git/demo.git".
        list.push_back({{"id", p.id},
                        {"name", p.name},
                        {"slug", p.slug},
                        {"git_url", state.origin + "/git/" + p.slug + ".git"},
                        {"created_at", p.createdAt}});
    }
    sendJson(res, 200, {{"projects", list}});
}

}  // namespace

// The handlers keep a reference to state, so it has to outlive the server's last request. httplib
// calls them from its worker threads, so two of them can run at the same time.
void mountApi(httplib::Server& server, ServiceState& state) {
    server.Post("/api/v1/device/code", [&state](const httplib::Request&, httplib::Response& res) {
        requestCode(state, res);
    });
    server.Post("/api/v1/device/token",
                [&state](const httplib::Request& req, httplib::Response& res) {
                    pollToken(state, req, res);
                });
    server.Post("/api/v1/logout", [&state](const httplib::Request& req, httplib::Response& res) {
        logout(state, req, res);
    });
    server.Get("/api/v1/account", [&state](const httplib::Request& req, httplib::Response& res) {
        account(state, req, res);
    });
    server.Get("/api/v1/projects", [&state](const httplib::Request& req, httplib::Response& res) {
        projects(state, req, res);
    });
}

}  // namespace devservice
