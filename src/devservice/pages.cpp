/*
 * Serves the browser half of the device sign-in, along with a start page, a help page and a
 * release feed. A GET on "/device" looks up the typed code and shows either the entry form or a
 * confirmation page, whose buttons post the code and the decision back to "/device". The answer is
 * then recorded in state.signIns, where the app's poll picks it up. The handlers keep a reference
 * to the one ServiceState, so it has to outlive the server that runs them.
 */
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "devservice/codes.h"
#include "devservice/html.h"
#include "devservice/state.h"

namespace devservice {
namespace {

// The body is ready-made HTML, so callers run escapeHtml over variable text before passing it in.
// The title is handed over as plain text, with a bare "&" on the help page.
void sendPage(httplib::Response& res, int status, const std::string& title,
              const std::string& body) {
    res.status = status;
    // The same "/device?code=..." address shows a different page once the code is answered or
    // expires, so a stored copy could offer buttons for a code that no longer waits.
    res.set_header("Cache-Control", "no-store");
    res.set_content(htmlPage(title, body), "text/html; charset=utf-8");
}

// Submits by GET, so the code arrives in the query and devicePage handles it. The error pages
// append this form too, which lets the user try another code straight away.
std::string codeForm() {
    return "<form method=\"get\" action=\"/device\">\n"
           "<p><label>Code aus der App: <input name=\"code\" autocomplete=\"off\" "
           "autofocus></label></p>\n"
           "<button class=\"primary\" type=\"submit\">Weiter</button>\n</form>";
}

// One text covers three cases because isPending and answer return only false, without telling an
// unknown code from an expired or answered one.
const std::string kUnknownCode =
    "<p>Dieser Code ist unbekannt, abgelaufen oder wurde schon beantwortet. Starte die Anmeldung "
    "in der "
    "App neu oder gib den Code ein, den sie gerade zeigt.</p>\n";

// Changes nothing in the sign-in, so the page can be reloaded; only the POST gives an answer.
void devicePage(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    const std::string typed = req.get_param_value("code");
    const std::string code = normalizeUserCode(typed);
    // A missing parameter reads as an empty string, so a first visit and an empty form both get
    // the form without the error text.
    if (typed.empty() || !state.signIns.isPending(code)) {
        sendPage(res, 200, "Anmeldung",
                 "<h1>Anmeldung bei tidewillow</h1>\n" + (typed.empty() ? "" : kUnknownCode) +
                     codeForm());
        return;
    }
    // Shows the normalized code, not the typed one, and posts that same code in the hidden field.
    // Both buttons are named "action", and a browser sends only the pressed one's value: "confirm"
    // or "deny".
    sendPage(res, 200, "Anmeldung bestätigen",
             "<h1>Anmeldung bestätigen</h1>\n"
             "<p>Die tidewillow-App möchte sich mit dem Konto „" +
                 escapeHtml(state.data.account.handle) +
                 "“ anmelden. Stimmt dieser Code mit dem Code in der App überein?</p>\n"
                 "<p class=\"code\">" +
                 escapeHtml(code) +
                 "</p>\n"
                 "<form method=\"post\" action=\"/device\">\n"
                 "<input type=\"hidden\" name=\"code\" value=\"" +
                 escapeHtml(code) +
                 "\">\n"
                 "<button class=\"primary\" type=\"submit\" name=\"action\" "
                 "value=\"confirm\">Bestätigen</button>\n"
                 "<button type=\"submit\" name=\"action\" value=\"deny\">Ablehnen</button>\n"
                 "</form>");
}

// The action is checked before the sign-in is touched, so a request with a missing or unknown one
// gets 400 and leaves the code waiting.
void answerDevice(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
    const std::string action = req.get_param_value("action");
    if (action != "confirm" && action != "deny") {
        sendPage(res, 400, "Anmeldung",
                 "<h1>Anmeldung bei tidewillow</h1>\n<p>Unbekannte Antwort.</p>\n" + codeForm());
        return;
    }
    const bool confirm = action == "confirm";
    // The code can expire or be answered while the confirmation page is open, so the result counts
    // here, not the earlier isPending. Lookup and change happen under one lock: after a double
    // click the second request gets 404.
    if (!state.signIns.answer(req.get_param_value("code"), confirm)) {
        sendPage(res, 404, "Anmeldung",
                 "<h1>Anmeldung bei tidewillow</h1>\n" + kUnknownCode + codeForm());
        return;
    }
    if (confirm) {
        state.log("Anmeldung im Browser bestätigt");
        // Nothing is handed to the app here; it learns of the confirmation from its next poll.
        sendPage(res, 200, "Anmeldung bestätigt",
                 "<h1>Anmeldung bestätigt</h1>\n<p>Die App meldet sich jetzt an. Du kannst dieses "
                 "Fenster "
                 "schließen und zur App zurückkehren.</p>");
    } else {
        state.log("Anmeldung im Browser abgelehnt");
        sendPage(res, 200, "Anmeldung abgelehnt",
                 "<h1>Anmeldung abgelehnt</h1>\n<p>Die App wird nicht angemeldet. Du kannst dieses "
                 "Fenster "
                 "schließen.</p>");
    }
}

// A raw string sent as it stands, so "&" must be written as an entity in the text.
const char* const kHelpTools = R"(<h1>Weitere Werkzeuge &amp; Hilfe</h1>
<p>Die Systemprüfung der App sucht nach diesen Werkzeugen. Fehlt eines, kannst du es dort
installieren oder von Hand einrichten:</p>
<dl>
<dt><strong>Git</strong></dt>
<dd>Versionsverwaltung für deine Projekte: Klonen, Synchronisieren, Zusammenführen.</dd>
<dt><strong>Node.js</strong> und <strong>npm</strong></dt>
<dd>Laufzeit und Paketverwaltung für JavaScript; viele Projekte und beide KI-Assistenten brauchen sie.</dd>
<dt><strong>PHP</strong> und <strong>Composer</strong></dt>
<dd>Für Projekte mit PHP; Composer holt deren Bibliotheken.</dd>
<dt><strong>Codex</strong></dt>
<dd>KI-Assistent für die Kommandozeile: <code>npm install -g @openai/codex</code>, danach <code>codex</code> im Projektordner.</dd>
<dt><strong>Claude</strong></dt>
<dd>KI-Assistent für die Kommandozeile: <code>npm install -g @anthropic-ai/claude-code</code>, danach <code>claude</code> im Projektordner.</dd>
</dl>
<p>Nach einer Installation: in der App „Systemprüfung“ erneut prüfen. Manche Werkzeuge werden erst
in einem neu geöffneten Terminal gefunden.</p>)";

void startPage(ServiceState& state, httplib::Response& res) {
    sendPage(res, 200, "Demo-Dienst",
             "<h1>Der Demo-Dienst läuft</h1>\n<p>Konto: „" + escapeHtml(state.data.account.handle) +
                 "“ mit " + std::to_string(state.data.projects.size()) +
                 " Projekten. Melde dich in der App an; die Bestätigung erscheint dann hier im "
                 "Browser.</p>\n"
                 "<p><a href=\"/help/tools\">Weitere Werkzeuge &amp; Hilfe</a></p>");
}

}  // namespace

void mountPages(httplib::Server& server, ServiceState& state) {
    server.Get("/device", [&state](const httplib::Request& req, httplib::Response& res) {
        devicePage(state, req, res);
    });
    server.Post("/device", [&state](const httplib::Request& req, httplib::Response& res) {
        answerDevice(state, req, res);
    });
    server.Get("/help/tools", [](const httplib::Request&, httplib::Response& res) {
        sendPage(res, 200, "Weitere Werkzeuge & Hilfe", kHelpTools);
    });
    // The release feed the development build reads; its page is the help page, nothing to run.
    server.Get("/desktop/release.json", [&state](const httplib::Request&, httplib::Response& res) {
        // The nested pairs become a JSON object with the keys "version" and "url". It is built
        // anew for each request because state.origin is known only once the port is bound.
        const nlohmann::json feed = {{"version", state.releaseVersion},
                                     {"url", state.origin + "/help/tools"}};
        res.set_content(feed.dump(), "application/json");
    });
    server.Get(
        "/", [&state](const httplib::Request&, httplib::Response& res) { startPage(state, res); });
}

}  // namespace devservice
