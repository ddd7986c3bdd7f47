// The words for launcher's and browseropen's errors.
#include "browseropen/browseropen.h"
#include "launcher/launcher.h"
#include "ui/errorwords.h"

namespace ui::words {

namespace {

// Reasons without a sentence of their own use the system's text, or the code if that text is
// empty: code 5 then reads "Fehler 5".
std::string refusedText(const browseropen::Refused& e) {
    using R = browseropen::Refused::Reason;
    switch (e.reason) {
        case R::OutOfMemory:
            return "nicht genügend Speicher";
        case R::SharingViolation:
            return "Freigabeverletzung";
        case R::NoAssociation:
            return "keine Anwendung zum Öffnen zugeordnet";
        case R::NotResponding:
            return "die zugeordnete Anwendung antwortet nicht";
        case R::LibraryMissing:
            return "eine benötigte Bibliothek fehlt";
        case R::System:
            break;
    }
    return e.systemText.empty() ? "Fehler " + std::to_string(e.systemCode) : e.systemText;
}

}  // namespace

// Compares the fixed errors first, then looks for payloads that carry details. An error that
// matches none of them gives nullopt, which lets errorText go on to its next wording function; a
// text returned here for an unknown error would end that search too early.
std::optional<std::string> launch(const base::Error& err) {
    if (err == launcher::ErrPromptNotPassable) {
        return "Die Anweisung kann diesem Terminal nicht übergeben werden";
    }
    if (err == launcher::ErrNoTerminal) return "kein Terminalprogramm im Suchpfad gefunden";
    if (const auto* e = err.payload<launcher::UnquotablePath>()) {
        return "Pfad enthält ein unzulässiges Zeichen: " + e->path;
    }
    if (const auto* e = err.payload<browseropen::Refused>()) return refusedText(*e);
    return std::nullopt;
}

}  // namespace ui::words
