/*
 * Turns a gitclone::Diagnosis into the German text the user reads. The kind of trouble serves as
 * the index into a table of explanations, the file concerned is put in where the line has a place
 * for it, and a sentence about a waiting commit may follow. Table and enum are tied only by their
 * order, so a new kind needs its line at the same position.
 */
#include "ui/troubletext.h"

#include <iterator>

#include "ui/text.h"

namespace ui {

namespace {

using gitclone::Trouble;

// One line per kind of trouble, in the order of gitclone::Trouble; "%1" is the file concerned.
const char* const kExplanations[] = {
    // None
    "",
    // Offline
    "Keine Verbindung zum Server: Die Adresse wurde nicht gefunden, die Verbindung wurde "
    "abgelehnt oder kam nicht rechtzeitig zustande. Prüfe, ob du mit dem Internet verbunden "
    "bist, und versuche es dann erneut.",
    // ConnectionLost
    "Die Verbindung ist während der Übertragung abgebrochen. Prüfe deine Internetverbindung und "
    "versuche es erneut.",
    // ServiceUnavailable
    "Der Dienst ist gerade nicht erreichbar, etwa wegen Wartung. Versuche es in ein paar Minuten "
    "erneut.",
    // SignInPage
    "Statt Git hat eine Webseite geantwortet. Wahrscheinlich verlangt dieses Netzwerk (Hotel, "
    "Zug, Schule) zuerst eine Anmeldung: Öffne den Browser, melde dich dort im Netzwerk an und "
    "versuche es dann erneut.",
    // AccessDenied
    "Der Dienst hat den Zugriff verweigert: Die Git-Zugangsdaten deines Kontos wurden nicht "
    "angenommen, auch nicht nach erneutem Abruf. Klicke auf „Aktualisieren“ und versuche es "
    "erneut; hilft das nicht, melde dich ab und wieder an.",
    // ProxyLogin
    "Ein Proxy-Server deines Netzwerks verlangt eine Anmeldung. Frag die IT deiner Firma oder "
    "Schule, wie Git den Proxy nutzen kann (Gits Einstellung „http.proxy“).",
    // Certificate
    "Die Verbindung steht, aber dem Zertifikat des Servers wird nicht vertraut. Das passiert "
    "meist, wenn ein Firmen-Proxy oder ein Virenscanner verschlüsselte Verbindungen prüft. Frag "
    "die IT, wie Git diesem Zertifikat vertrauen kann (unter Windows etwa mit Gits Einstellung "
    "„http.sslBackend=schannel“).",
    // UploadRefused
    "Der Dienst hat das Hochladen abgelehnt. Den Grund nennt er in den Zeilen mit „remote:“ "
    "unten, etwa eine zu große Datei oder ein geschützter Branch.",
    // DiskFull
    "Auf dem Laufwerk ist kein Platz mehr frei. Lösche oder verschiebe Dateien, die du nicht "
    "mehr brauchst, und versuche es dann erneut.",
    // FileInUse
    "Die Datei „%1“ ist in einem anderen Programm geöffnet, deshalb konnte Git sie nicht ändern. "
    "Schließe sie dort (etwa im Editor oder in Excel) und versuche es erneut.",
    // InvalidFileName
    "Das Projekt enthält eine Datei „%1“, deren Namen Windows nicht speichern kann (etwa „aux“, "
    "„con“, „nul“ oder ein Name mit „:“). Benenne sie online oder auf einem anderen Rechner um "
    "und klone dann erneut.",
    // RevocationCheck
    "Windows konnte nicht prüfen, ob das Zertifikat des Servers widerrufen wurde. Das passiert "
    "oft hinter einem Firmen-Proxy, der verschlüsselte Verbindungen prüft. Frag die IT, ob die "
    "Sperrlisten erreichbar gemacht werden können. Willst du selbst auf diese Prüfung "
    "verzichten, ist das deine Entscheidung: „git config --global http.schannelCheckRevoke "
    "false“ schaltet sie für Git aus; die App tut das nicht von sich aus.",
};
// Stops the build when a line is added or left out: RevocationCheck has index 12, so 13 lines are
// required. Two swapped lines still compile. The check relies on RevocationCheck being the last
// enumerator; a kind appended after it has to be named here instead.
static_assert(std::size(kExplanations) == static_cast<size_t>(Trouble::RevocationCheck) + 1);

// Kept out of the table because it can follow any explanation that is not empty.
const char* const kCommitKept =
    "Dein Commit ist hier gespeichert und wird beim nächsten Synchronisieren hochgeladen.";

}  // namespace

// The trouble value is used as an index without a range check, so it must be one of the
// enumerators.
QString troubleText(const gitclone::Diagnosis& diagnosis, bool commitKept) {
    // The literals contain umlauts and typographic quotes, hence the decoding as UTF-8.
    QString line = QString::fromUtf8(kExplanations[static_cast<size_t>(diagnosis.trouble)]);
    // Returns before the commit sentence is added: None gives an empty text even when commitKept
    // is true, so isEmpty() is enough to tell that there is nothing to show.
    if (line.isEmpty()) return line;
    // QString::arg logs a warning when the text has no marker, so it is called only for lines with
    // one, those of FileInUse and InvalidFileName. The subject "a.xlsx" gives "Die Datei „a.xlsx“
    // ist in einem anderen Programm geöffnet …".
    if (line.contains(QLatin1String("%1"))) line = line.arg(text(diagnosis.subject));
    if (commitKept) line += QLatin1Char(' ') + QString::fromUtf8(kCommitKept);
    return line;
}

}  // namespace ui
