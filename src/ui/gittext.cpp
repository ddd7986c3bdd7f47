/*
 * Chooses the user's sentence for a failed git action from the payload the error carries. A
 * refused take-back is tested first, then a GitError, whose failure kind selects either a complete
 * sentence or the failed step's prefix with details behind it; an error with neither goes to
 * errorQText. stepPrefix and invalidURL supply the parts, and troubleText adds an explanation when
 * git itself failed. The switches have no default branch, so a value they don't list runs on to
 * the code behind them.
 */
#include "ui/gittext.h"

#include "gitclone/gitclone.h"
#include "gitclone/upload.h"
#include "ui/text.h"
#include "ui/troubletext.h"

namespace ui {

namespace {

using gitclone::Failure;
using gitclone::Step;

// The stalled transfer's sentence names the limit.
static_assert(gitclone::kTransferSilenceLimit == std::chrono::minutes(2),
              "gitErrorText says \"zwei Minuten\"");

// Gives the opening of a message for the step that failed. Each text ends in a colon and a space,
// so the caller can append the detail directly.
QString stepPrefix(Step step) {
    switch (step) {
        case Step::Clone:
            return QStringLiteral("git clone fehlgeschlagen: ");
        case Step::CleanRemote:
            return QStringLiteral("Remote-URL konnte nach dem Klonen nicht bereinigt werden: ");
        // Fetch and merge are the two halves of a pull, so both carry the name of the action the
        // user knows.
        case Step::Fetch:
        case Step::Merge:
            return QStringLiteral("git pull fehlgeschlagen: ");
        case Step::Push:
            return QStringLiteral("git push fehlgeschlagen: ");
        case Step::Status:
            return QStringLiteral("git status fehlgeschlagen: ");
        case Step::Conflicts:
            return QStringLiteral("git diff fehlgeschlagen: ");
        case Step::Add:
            return QStringLiteral("git add fehlgeschlagen: ");
        case Step::Commit:
            return QStringLiteral("git commit fehlgeschlagen: ");
        case Step::Identity:
            return QStringLiteral("git config fehlgeschlagen: ");
        case Step::Abort:
            return QStringLiteral("git merge --abort fehlgeschlagen: ");
        case Step::Checkout:
            return QStringLiteral("git checkout fehlgeschlagen: ");
        case Step::Reset:
            return QStringLiteral("git reset fehlgeschlagen: ");
    }
    // Reached only by a value outside the cases above; the empty prefix then leaves the detail
    // standing alone.
    return {};
}

// Two problems have a German sentence of their own; the others put the error's detail behind the
// common prefix.
QString invalidURL(const gitclone::GitError& e) {
    const QString prefix = QStringLiteral("ungültige Git-URL: ");
    switch (e.urlProblem) {
        case gitclone::URLProblem::OptionLike:
            return prefix +
                   QStringLiteral("die Adresse beginnt mit \"-\" und wäre für git eine Option");
        case gitclone::URLProblem::NoSchemeOrHost:
            return prefix + QStringLiteral("Schema oder Host fehlt");
        // Listed by name instead of a default branch, so a compiler that checks enum switches can
        // point out a newly added problem that has no wording yet.
        case gitclone::URLProblem::None:
        case gitclone::URLProblem::Unparseable:
        case gitclone::URLProblem::CredentialsUnprotected:
            break;
    }
    return prefix + QString::fromStdString(e.detail);
}

}  // namespace

// commitWaiting matters only for GitFailed, where it is handed on to troubleText; the other kinds
// read the same with or without it.
QString gitErrorText(const base::Error& err, bool commitWaiting) {
    // Each of these sentences also says that nothing was taken back, so the user knows the
    // folder's commits are as they were. They return before the GitError lookup.
    if (const auto* refused = err.as<gitclone::TakeBackRefused>()) {
        switch (refused->reason) {
            case gitclone::TakeBackRefused::Reason::Moved:
                return QStringLiteral(
                    "Seit der Prüfung ist ein neuer Commit dazugekommen; es wurde nichts "
                    "zurückgenommen. Synchronisiere erneut, damit alles geprüft wird.");
            case gitclone::TakeBackRefused::Reason::NothingOnline:
                return QStringLiteral(
                    "Von diesem Zweig gibt es noch keine Online-Version, zu der die App "
                    "zurückkehren könnte; es wurde nichts zurückgenommen.");
            case gitclone::TakeBackRefused::Reason::UnderWay:
                return QStringLiteral(
                    "In diesem Ordner läuft gerade ein anderer Git-Vorgang (etwa ein "
                    "Zusammenführen); es wurde nichts zurückgenommen. Schließe ihn zuerst ab.");
        }
    }
    const auto* e = err.as<gitclone::GitError>();
    if (!e) return errorQText(err);
    const QString detail = QString::fromStdString(e->detail);
    switch (e->failure) {
        case Failure::NotInstalled:
            return QStringLiteral("Git ist nicht installiert");
        case Failure::InvalidURL:
            return invalidURL(*e);
        case Failure::TargetExists:
            return QStringLiteral("Zielordner existiert bereits: ") + detail;
        // No step prefix here: it would report a cancelled run as a failure.
        case Failure::Canceled:
            return QStringLiteral("Abgebrochen.");
        // This kind and the next leave out both the step and the detail, because the obstacle is
        // the folder itself, whichever step met it.
        case Failure::NotTopLevel:
            return QStringLiteral(
                "Der Projektordner ist kein eigenes Git-Repository: ihm fehlt sein eigener "
                "Ordner „.git“. Damit nichts in einem Repository darüber verändert wird, führt "
                "die App hier keine Git-Befehle aus, die etwas ändern. Benenne den Ordner um oder "
                "verschiebe ihn und klone das Projekt neu.");
        case Failure::DubiousOwnership:
            return QStringLiteral(
                "Git verweigert die Arbeit in diesem Ordner, weil er nicht deinem Benutzerkonto "
                "gehört („dubious ownership“). Das passiert meist, wenn der Ordner auf einem "
                "Laufwerk liegt, das keine Besitzer speichert, etwa einem USB-Stick, einer "
                "exFAT-Speicherkarte oder einer Netzwerkfreigabe. Wähle in den Einstellungen "
                "einen Stammordner auf dem internen Laufwerk. Wenn du dem Ordner vertraust, "
                "kannst du ihn auch selbst mit Gits Einstellung „safe.directory“ als sicher "
                "eintragen; die App tut das nie von sich aus.");
        // Running out of time keeps the step prefix, since different steps can end this way: a
        // fetch reads "git pull fehlgeschlagen: Git hat zu lange gebraucht …".
        case Failure::Deadline:
            return stepPrefix(e->step) +
                   QStringLiteral(
                       "Git hat zu lange gebraucht und wurde beendet. Bitte versuche es "
                       "erneut.");
        case Failure::Stalled:
            return stepPrefix(e->step) +
                   QStringLiteral(
                       "Die Übertragung kam zwei Minuten lang nicht voran und wurde "
                       "abgebrochen. Prüfe deine Internetverbindung und versuche es "
                       "erneut.");
        case Failure::GitFailed: {
            // An upload that failed left its commit here; so did a pull after a commit.
            const QString why = troubleText(e->diagnosis, commitWaiting || e->step == Step::Push);
            // The explanation comes first on a line of its own, then the step, then git's detail.
            // With no explanation the line break is dropped too, so a push with the detail
            // "rejected" reads just "git push fehlgeschlagen: rejected".
            return (why.isEmpty() ? QString() : why + QLatin1Char('\n')) + stepPrefix(e->step) +
                   detail;
        }
    }
    // Gives a failure value not listed above a text as well, instead of running off the end of the
    // function.
    return errorQText(err);
}

}  // namespace ui
