// The words for the errors of the system's credential store (session).
#include "session/credstore.h"
#include "ui/errortext.h"
#include "ui/errorwords.h"

namespace ui::words {

// The value ErrNotFound is tested first, then the kind inside the StoreFailure payload picks the
// words. An error that is neither gives nullopt, not an empty text.
std::optional<std::string> store(const base::Error& err) {
    if (err == session::ErrNotFound) return "Kein Eintrag im Anmeldespeicher";
    const auto* e = err.payload<session::StoreFailure>();
    if (!e) return std::nullopt;
    using K = session::StoreFailure::Kind;
    switch (e->kind) {
        case K::Keyring:
            return "Schlüsselbund: " + e->detail;
        case K::KeyringMissing:
            return "Schlüsselbund: " + e->detail + " nicht gefunden";
        case K::KeyringNoService:
            return "Schlüsselbund: Kein Schlüsselbund-Dienst (Secret Service) erreichbar. "
                   "Installiere gnome-keyring oder KWallet und melde dich danach neu am "
                   "System an.";
        case K::KeyringTimeout:
            // This kind takes its words from the error's cause, not from detail.
            return "Schlüsselbund: " + errorText(err.cause());
        case K::SystemCall: {
            std::string text = e->detail + " fehlgeschlagen: ";
            // systemText may be empty; the number follows either way: "X fehlgeschlagen: Y (Fehler
            // 5)" or "X fehlgeschlagen: (Fehler 5)".
            if (!e->systemText.empty()) text += e->systemText + " ";
            return text + "(Fehler " + std::to_string(e->systemCode) + ")";
        }
    }
    return std::nullopt;
}

}  // namespace ui::words
