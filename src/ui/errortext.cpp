/*
 * Turns an error into the user's text by offering it to one wording function after another; the
 * first that answers wins. An error none of them knows keeps its own prefix while errorText calls
 * itself on the cause, until a known error or the end of the chain is reached.
 */
#include "ui/errortext.h"

#include "base/context.h"
#include "base/process.h"
#include "ui/errorwords.h"

namespace ui {

std::string errorText(const base::Error& err) {
    if (!err) return {};
    for (auto* wording : {
             &words::process,
             &words::launch,
             &words::store,
#ifndef TW_UI_QT_FREE
             &words::service,
#endif
         }) {
        if (auto text = wording(err)) return *text;
    }
    // A wrap: its own prefix, then its cause in words.
    const base::Error cause = err.cause();
    const std::string& message = err.message();
    // The prefix can be cut off only if the message ends with the cause's message: "open:
    // canceled" around "canceled" keeps "open: " and gets the cause's German text. A message built
    // in another way is shown whole.
    if (cause && message.ends_with(cause.message())) {
        return message.substr(0, message.size() - cause.message().size()) + errorText(cause);
    }
    return message;
}

std::string noAnswerText(std::chrono::milliseconds limit) {
    // Whole seconds are shown as seconds, so 10000 ms reads "10 s", while 1500 ms stays in
    // milliseconds instead of being cut to 1 s.
    if (limit.count() % 1000 == 0) {
        return "keine Antwort nach " + std::to_string(limit.count() / 1000) + " s";
    }
    return "keine Antwort nach " + std::to_string(limit.count()) + " ms";
}

namespace words {

std::optional<std::string> process(const base::Error& err) {
    if (err == base::ErrCanceled) return "Vorgang abgebrochen";
    if (err == base::ErrDeadlineExceeded) return "Zeitlimit überschritten";
    if (err == base::ErrSilent) return "Programm blieb zu lange ohne Ausgabe";
    if (err == base::ErrCrashed) return "Programm wurde abgebrochen";
    if (const auto* e = err.payload<base::ProgramNotFound>()) {
        return "Programm \"" + e->name + "\" wurde im Suchpfad nicht gefunden";
    }
    if (const auto* e = err.payload<base::ProgramNotStarted>()) {
        return "Programm konnte nicht gestartet werden: " +
               (e->reason.empty() ? "Fehler " + std::to_string(e->systemCode) : e->reason);
    }
    if (const auto* e = err.payload<base::ProgramExited>()) {
        return "Programm endete mit Status " + std::to_string(e->status);
    }
    return std::nullopt;
}

}  // namespace words

}  // namespace ui
