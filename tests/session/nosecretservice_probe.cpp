// Child process of NoSecretService: calls the token store once per operation and prints how
// each call ended, one line each: "<operation>: <ended>", where <ended> is "erfolgreich",
// "gefunden", "Zeitlimit" or "Fehler" (followed by the error's message), and for an error the
// text the user reads on a line "  Text: …". Its own process, so that it runs on the bus its
// environment names.
#include <iostream>
#include <string>

#include "base/context.h"
#include "session/keyringhelper.h"
#include "session/tokenstore.h"
#include "ui/errortext.h"

namespace {

void report(const char* operation, const base::Error& err, bool found = false) {
    std::cout << operation << ": ";
    if (!err) {
        std::cout << (found ? "gefunden" : "erfolgreich") << "\n";
    } else {
        std::cout << (base::isContextEnd(err) ? "Zeitlimit" : "Fehler") << " (" << err.message()
                  << ")\n  Text: " << ui::errorText(err) << "\n";
    }
}

}  // namespace

int main() {
    session::setKeyringHelperPath(TW_KEYRING_HELPER);
    const session::StoredToken loaded = session::LoadToken();
    report("LoadToken", loaded.error, loaded.found);
    report("SaveToken", session::SaveToken("ungespeichert"));
    report("ClearToken", session::ClearToken());
    return 0;
}
