/*
 * Supplies the German wording for a folder the app does not synchronise, because a git operation
 * is unfinished or HEAD is detached, and the label for a branch name. underwayLabel and
 * underwayText both ask wordsFor, so the short label and the long explanation of a state sit
 * together in one case. Underway::None gives empty text for both.
 */
#include "ui/branchtext.h"

#include "ui/text.h"

namespace ui {

namespace {

// Both pointers refer to string literals, which last as long as the program, so a Words can be
// returned and copied freely.
struct Words {
    const char* label;
    const char* text;
};

// The app never continues or aborts these itself: the row says how, in the terminal.
Words wordsFor(gitclone::Underway what) {
    using gitclone::Underway;
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when Underway gains one.
    switch (what) {
        case Underway::Rebase:
            return {"Rebase läuft",
                    "In diesem Ordner läuft ein Rebase, den nicht die App gestartet hat. Schließe "
                    "ihn im Terminal ab (git rebase --continue) oder brich ihn dort ab (git rebase "
                    "--abort), gern mit Codex oder Claude. Bis dahin synchronisiert die App "
                    "nicht."};
        case Underway::Am:
            return {"git am läuft",
                    "In diesem Ordner werden mit git am Patches übernommen, nicht von der App. "
                    "Schließe das im Terminal ab (git am --continue) oder brich es dort ab (git am "
                    "--abort), gern mit Codex oder Claude. Bis dahin synchronisiert die App "
                    "nicht."};
        case Underway::CherryPick:
            return {"Cherry-Pick läuft",
                    "In diesem Ordner läuft ein Cherry-Pick, den nicht die App gestartet hat. "
                    "Schließe ihn im Terminal ab (git cherry-pick --continue) oder brich ihn dort "
                    "ab (git cherry-pick --abort), gern mit Codex oder Claude. Bis dahin "
                    "synchronisiert die App nicht."};
        case Underway::Revert:
            return {"Revert läuft",
                    "In diesem Ordner läuft ein Revert, den nicht die App gestartet hat. Schließe "
                    "ihn im Terminal ab (git revert --continue) oder brich ihn dort ab (git revert "
                    "--abort), gern mit Codex oder Claude. Bis dahin synchronisiert die App "
                    "nicht."};
        // Only one command is named here, as git bisect has no --continue or --abort: reset ends
        // the search.
        case Underway::Bisect:
            return {"git bisect läuft",
                    "In diesem Ordner läuft eine Fehlersuche mit git bisect, die nicht die App "
                    "gestartet hat. Beende sie im Terminal (git bisect reset), gern mit Codex oder "
                    "Claude. Bis dahin synchronisiert die App nicht."};
        case Underway::None:
            break;
    }
    // Empty strings rather than null pointers, so the callers can convert the result without a
    // check.
    return {"", ""};
}

}  // namespace

QString underwayLabel(gitclone::Underway what) {
    // The literals hold umlauts as UTF-8; read as Latin-1, the "ä" in "läuft" would become two
    // characters.
    return QString::fromUtf8(wordsFor(what).label);
}

QString underwayText(gitclone::Underway what) {
    return QString::fromUtf8(wordsFor(what).text);
}

QString detachedText() {
    return QStringLiteral(
        "Der Ordner steht auf keinem Branch (losgelöster HEAD, „detached HEAD“). Wechsle im "
        "Terminal auf einen Branch (git switch mit dessen Namen), gern mit Codex oder Claude. "
        "Bis dahin synchronisiert die App nicht.");
}

// The name "main" gives: Branch „main“.
QString branchLabel(const std::string& name) {
    return QStringLiteral("Branch „") + text(name) + QStringLiteral("“");
}

}  // namespace ui
