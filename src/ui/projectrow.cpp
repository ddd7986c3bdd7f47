/*
 * Turns a project record into German texts and into one row of labels, buttons and a progress bar.
 * The constructor builds the widgets once, with the buttons and the bar hidden, and wires the
 * clicks; render then decides from the record what is visible and enabled, so a row offers no
 * action before its first render. Clicks go to the project list under key_, some after a question,
 * or through open to model::launch. statusText and render judge the same record side by side, so a
 * changed test in one has to be checked against the other, or a text may name a button that is not
 * there.
 */
#include "ui/projectrow.h"

#include <iterator>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/syncedfolder.h"
#include "model/launch.h"
#include "ui/branchtext.h"
#include "ui/cliptext.h"
#include "ui/confirm.h"
#include "ui/gittext.h"
#include "ui/layouthelpers.h"
#include "ui/syncedtext.h"
#include "ui/text.h"

namespace ui {

namespace {

// The text quotes the label of sync_ and says the terminal button is above it, so it depends on
// both that label and the layout order set in the constructor.
const QString kMergeConflict = QStringLiteral(
    "Git konnte deine lokalen Änderungen nicht automatisch mit den Änderungen aus dem Projekt "
    "online zusammenführen (Merge-Konflikt). Öffne ein Terminal in diesem Projekt (Button oben) "
    "und lass Codex oder Claude helfen, den Konflikt zu lösen. Klicke danach hier erneut auf "
    "„Synchronisieren“.");

const QString kUnusableSlug = QStringLiteral(
    "Der Ordnername dieses Projekts ist nicht verwendbar, daher kann es hier nicht geklont werden. "
    "Bitte ändere den Kurznamen auf der tidewillow-Website.");

const QString kStaleLock = QStringLiteral(
    "Git hat eine Sperrdatei hinterlassen (.git/index.lock). Wenn gerade kein anderes Programm "
    "mit Git in diesem Ordner arbeitet, kann sie entfernt werden.");

// The prefixes are found by the enumerator's numeric value and decoded as UTF-8, as they contain
// umlauts.
QString launchPrefix(model::Launch what) {
    // In the order of model::Launch.
    static const char* const kPrefixes[] = {
        "Terminal konnte nicht geöffnet werden: ",
        "Codex konnte nicht gestartet werden: ",
        "Claude konnte nicht gestartet werden: ",
        "Ordner konnte nicht geöffnet werden: ",
    };
    // A launch kind inserted before Folder stops the build until it has a prefix. Swapped
    // enumerators still compile, so their order has to be kept in step by hand.
    static_assert(std::size(kPrefixes) == static_cast<size_t>(model::Launch::Folder) + 1);
    return QString::fromUtf8(kPrefixes[static_cast<size_t>(what)]);
}

// Judged by the record's state alone, without a look at the disk. A Foreign folder counts as
// there: it can be opened, though render offers no git action on it.
bool folderThereFor(const model::ProjectRecord& r) {
    return r.state != model::ProjectState::Unusable && r.state != model::ProjectState::NotCloned;
}

// Only the first held file is described and the others are counted. An error of another type, or
// one with an empty list, falls back to the general git text, so front() is never called on an
// empty list.
QString heldUploadText(const base::Error& err) {
    const auto* held = err.as<gitclone::UploadHeld>();
    if (!held || held->check.held.empty()) return gitErrorText(err);
    const auto& c = held->check.held.front();
    const QString commit = QStringLiteral("Der Commit „") + text(c.subject) + QStringLiteral("“");
    QString said;
    if (c.hold == gitclone::Hold::TooLarge) {
        // Shifting right by 20 divides by 1048576, so a limit of 52428800 bytes would read as 50
        // MB.
        said = commit + QStringLiteral(" enthält ") + text(c.path) +
               QStringLiteral(", das größer als %1 MB ist.").arg(gitclone::kTooLargeBytes >> 20);
    } else if (!c.added && !c.key.empty()) {
        // A file that was there before: only the line that came in is the question.
        said = commit + QStringLiteral(" ändert ") + text(c.path) +
               QStringLiteral(": Zeile %1 sieht wie ein Schlüssel aus (").arg(c.line) +
               text(c.key) + QStringLiteral(").");
    } else {
        // Reached for a file the commit adds, or when no key is named; there is then no single
        // line to point at, so the file as a whole is named.
        said = commit + QStringLiteral(" enthält ") + text(c.path) +
               QStringLiteral(", das wie ein Geheimnis aussieht.");
    }
    if (held->check.held.size() > 1) {
        // The file described above is not counted again: with three held files this says 2.
        said += QStringLiteral(" Dazu %1 weitere Datei(en).").arg(held->check.held.size() - 1);
    }
    return said + QStringLiteral(" Es wurde nichts hochgeladen.");
}

// The commits "Commits zurücknehmen" would take back, by their subjects.
QString outgoingList(const gitclone::UploadCheck& check) {
    QStringList subjects;
    for (const auto& c : check.outgoing)
        subjects << QStringLiteral("„") + text(c.subject) + QStringLiteral("“");
    // Two commits A and B read „A“, „B“; the caller adds the full stop.
    return subjects.join(QStringLiteral(", "));
}

// Taking back needs a recorded head and at least one outgoing commit. The error is looked at only
// under the outcome UploadHeld, so details under another outcome do not bring up the button.
bool canTakeBack(const model::ProjectRecord& r) {
    const auto* held =
        r.outcome == model::Outcome::UploadHeld ? r.error.as<gitclone::UploadHeld>() : nullptr;
    return held && !held->check.head.empty() && !held->check.outgoing.empty();
}

// Names the first path only, even when several changed, and falls back to the general git text
// when the error carries no paths.
QString heldBackChangedText(const base::Error& err) {
    const auto* changed = err.as<gitclone::HeldBackChanged>();
    if (!changed || changed->paths.empty()) return gitErrorText(err);
    return text(changed->paths.front()) +
           QStringLiteral(
               " hat hier zurückgehaltene Änderungen und wurde online geändert. Lade "
               "sie hoch oder verwirf sie, dann synchronisiere erneut.");
}

// Nothing is synchronised over these; the last outcome waits behind them.
QString blockedText(const model::ProjectRecord& r) {
    // The last outcome is asked before the working copy's state. If its error does not say which
    // operation is underway, the state below may still tell.
    if (r.outcome == model::Outcome::OperationUnderway) {
        if (const auto* what = r.error.as<gitclone::Underway>()) return underwayText(*what);
    }
    // Tested before the detached HEAD: a rebase detaches HEAD while it runs, and the user should
    // then read about the rebase and not about a missing branch.
    if (r.gitState && r.gitState->underway != gitclone::Underway::None) {
        return underwayText(r.gitState->underway);
    }
    if (r.outcome == model::Outcome::NoBranch || (r.gitState && r.gitState->detached)) {
        return detachedText();
    }
    // Empty means nothing blocks, and statusText goes on to its later tests.
    return {};
}

// Unlike blockedText this ignores the last outcome: after NoBranch, a newly read state with a
// branch and nothing underway enables sync_ again. An unknown state does not block.
bool blocked(const model::ProjectRecord& r) {
    return r.gitState && (r.gitState->underway != gitclone::Underway::None || r.gitState->detached);
}

}  // namespace

// The first match wins, so the order is the priority: an unusable or foreign folder, a stale lock,
// the running operation, a blocked working copy, missing git, and last the outcome of the previous
// action.
QString statusText(const model::ProjectRecord& r, const model::ToolPaths& tools) {
    using model::Outcome;
    if (r.state == model::ProjectState::Unusable) return kUnusableSlug;
    if (r.state == model::ProjectState::Foreign) {
        return QStringLiteral("Der Ordner ") + text(r.folder) +
               QStringLiteral(
                   " enthält ein anderes Git-Repository. Benenne ihn um oder wähle ein "
                   "anderes Stammverzeichnis.");
    }
    // Only told while idle. Git creates index.lock itself while it works, and a running operation
    // has its own text below.
    if (r.staleLock && r.running() == model::Operation::None) return kStaleLock;
    if (r.running() == model::Operation::Clone) {
        return QStringLiteral("Klone nach ") + text(r.folder) + QStringLiteral(" …");
    }
    // Has to come before the plain Sync test, which would also match and hide that this step
    // cannot be cancelled.
    if (r.running() == model::Operation::Sync && r.mustFinish()) {
        return QStringLiteral(
            "Führe die Änderungen von online zusammen… Das lässt sich nicht abbrechen, solange "
            "Git daran arbeitet.");
    }
    if (r.running() == model::Operation::Sync) return QStringLiteral("Prüfe Änderungen…");
    // A failed launch (of the terminal meant to finish the operation) is still told.
    if (r.running() == model::Operation::None && folderThereFor(r) &&
        r.outcome != model::Outcome::LaunchFailed) {
        if (QString t = blockedText(r); !t.isEmpty()) return t;
    }
    // Only a project still to be cloned gets this text. For a cloned one the last outcome stays
    // readable, and render disables sync_.
    if (r.state == model::ProjectState::NotCloned && tools.git.empty()) {
        return QStringLiteral("Git ist nicht installiert (siehe Systemprüfung).");
    }
    // There is no default case, so compilers that check enum switches can point out an outcome
    // that has no text yet.
    switch (r.outcome) {
        case Outcome::None:
            return {};
        case Outcome::Cloned:
            return QStringLiteral("Geklont.");
        case Outcome::Synchronised:
            if (r.gitState && !r.gitState->branch.empty()) {
                return QStringLiteral("Synchronisiert (") + branchLabel(r.gitState->branch) +
                       QStringLiteral(").");
            }
            return QStringLiteral("Synchronisiert.");
        case Outcome::Canceled:
            return QStringLiteral("Abgebrochen.");
        case Outcome::Conflict:
            return kMergeConflict;
        case Outcome::MergeAborted:
            return QStringLiteral("Zusammenführen abgebrochen. Deine Commits sind gespeichert.");
        case Outcome::CloneFailed:
        case Outcome::SyncFailed:
        case Outcome::ResolveFailed:
            // The flag is true only when the state is known and counts commits not yet uploaded;
            // an unknown state passes false.
            return clipStatus(gitErrorText(r.error, r.gitState && r.gitState->outgoing > 0));
        case Outcome::LaunchFailed:
            return clipStatus(launchFailureText(r.launch, errorText(r.error)));
        case Outcome::UploadHeld:
            return clipStatus(heldUploadText(r.error));
        case Outcome::HeldBackChangedOnline:
            return clipStatus(heldBackChangedText(r.error));
        case Outcome::CommitsTakenBack:
            return QStringLiteral(
                "Die Commits wurden zurückgenommen. Ihre Änderungen liegen wieder im Ordner; "
                "wähle beim nächsten Synchronisieren aus, was hochgeladen wird.");
        case Outcome::OperationUnderway:
        case Outcome::NoBranch:
            return blockedText(r);
    }
    return {};
}

QString launchFailureText(model::Launch what, const std::string& message) {
    return launchPrefix(what) + text(message);
}

// An operation underway, a detached HEAD and a conflict each stand alone, in that order. Otherwise
// the parts are joined: a branch, 2 local changes and 1 incoming give the branch label, "2 lokale
// Änderung(en)" and "1 neue Änderung(en) online" with dots between them.
QString stateText(const model::ProjectRecord& r, model::Clock::time_point now) {
    if (!r.gitState) return {};
    const gitclone::State& s = *r.gitState;
    if (s.underway != gitclone::Underway::None) return underwayLabel(s.underway);
    if (s.detached) return QStringLiteral("Kein Branch (losgelöster HEAD)");
    if (s.conflict) return QStringLiteral("Konflikt");
    QStringList parts;
    if (!s.branch.empty()) parts << branchLabel(s.branch);
    if (s.localChanges > 0) parts << QStringLiteral("%1 lokale Änderung(en)").arg(s.localChanges);
    // Both online counts are used only when onlineKnown is set; without it the line leaves them
    // out and does not show them as zero.
    if (s.onlineKnown && s.incoming > 0) {
        parts << QStringLiteral("%1 neue Änderung(en) online").arg(s.incoming);
    }
    if (s.onlineKnown && s.outgoing > 0) {
        parts << QStringLiteral("%1 Commit(s) noch nicht hochgeladen").arg(s.outgoing);
    }
    // Counts what was added so far: one part with a branch, or none without, means there was no
    // change to report. The age must therefore be appended after this test, or an old state would
    // never read "Aktuell".
    if (parts.size() == (s.branch.empty() ? 0 : 1)) parts << QStringLiteral("Aktuell");
    if (const auto minutes = model::staleMinutes(r.lastFetch, now); minutes && s.onlineKnown) {
        parts << QStringLiteral("Stand von vor %1 Minuten").arg(*minutes);
    }
    return parts.join(QStringLiteral(" · "));
}

bool dirExists(const QString& path) {
    return QFileInfo(path).isDir();
}

// The record is read here but not kept: only its key and folder are copied, and handlers that need
// the current record look it up by key_.
ProjectRow::ProjectRow(model::ProjectList* list, QSettings* prefs, const Services& services,
                       const model::ProjectRecord& record)
    : list_(list), prefs_(prefs), services_(services), key_(record.key), folder_(record.folder) {
    setObjectName(QStringLiteral("projectRow"));
    setAccessibleName(text(record.project.Name));

    name_ = newPlainLabel(text(record.project.Name), "projectName");
    setBold(name_);
    url_ = newPlainLabel(text(record.project.GitURL), "projectUrl");
    // Name and address come from the service: a long one is cut off, not a reason to scroll.
    for (QLabel* l : {name_, url_}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    url_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = newPlainLabel({}, "projectStatus");
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    gitState_ = newPlainLabel({}, "projectState");
    gitState_->hide();

    // Hidden explicitly, because Qt would otherwise show the children together with the row,
    // before render has chosen among them.
    auto makeButton = [this](const QString& label) {
        auto* b = new QPushButton(label, this);
        b->hide();
        return b;
    };
    clone_ = makeButton(QStringLiteral("Klonen"));
    openFolder_ = makeButton(QStringLiteral("Ordner öffnen"));
    sync_ = makeButton(QStringLiteral("Synchronisieren"));
    terminal_ = makeButton(QStringLiteral("Terminal"));
    codex_ = makeButton(QStringLiteral("Codex"));
    claude_ = makeButton(QStringLiteral("Claude"));
    cancel_ = makeButton(QStringLiteral("Abbrechen"));
    resolve_ = makeButton(QStringLiteral("Konflikt lösen…"));
    removeLock_ = makeButton(QStringLiteral("Sperre entfernen"));
    uploadAnyway_ = makeButton(QStringLiteral("Trotzdem hochladen"));
    takeBack_ = makeButton(QStringLiteral("Commits zurücknehmen…"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("projectProgress"));
    progress_->setRange(0, 100);
    progress_->setAccessibleName(QStringLiteral("Fortschritt"));
    progress_->hide();

    // The handlers with list_ as their context capture this copy and the list pointer, not the
    // row, so they read none of its members.
    const std::string key = key_;
    connect(clone_, &QPushButton::clicked, this, [this] {
        // A sync service would damage the repository: asked once more before it is made there.
        const QString warning =
            syncedFolderWarning(config::SyncedBy(config::CurrentSyncEnvironment(), folder_));
        // The question is asked only when there is a warning; an empty one goes straight on to the
        // clone. The folder is checked at each click, against the environment of that moment.
        if (!warning.isEmpty() &&
            !confirm(this, QStringLiteral("Trotzdem klonen?"), warning,
                     QStringLiteral("Trotzdem klonen"), QStringLiteral("Abbrechen"))) {
            return;
        }
        list_->clone(key_);
    });
    connect(sync_, &QPushButton::clicked, list_, [list = list_, key] { list->synchronise(key); });
    connect(cancel_, &QPushButton::clicked, list_, [list = list_, key] { list->cancel(key); });
    connect(resolve_, &QPushButton::clicked, list_,
            [list = list_, key] { list->requestConflictAssistant(key); });
    connect(removeLock_, &QPushButton::clicked, this, [this] {
        // Removing a lock that a running git holds would break that run: asked once more.
        if (confirm(this, QStringLiteral("Sperre entfernen?"),
                    QStringLiteral("Die Sperrdatei .git/index.lock in ") + text(folder_) +
                        QStringLiteral(" wird gelöscht. Arbeitet gerade ein anderes Programm mit "
                                       "Git in diesem Ordner?"),
                    QStringLiteral("Sperre entfernen"), QStringLiteral("Zurück"))) {
            list_->removeStaleLock(key_);
        }
    });
    connect(uploadAnyway_, &QPushButton::clicked, this, [this] {
        // A secret online cannot be taken back: asked once more, naming what goes up.
        const model::ProjectRecord* r = list_->find(key_);
        // The list may have dropped the project since the row was rendered. The record is read
        // only to word the question; the approval itself goes by key.
        if (!r) return;
        if (confirm(this, QStringLiteral("Trotzdem hochladen?"),
                    statusText(*r, tools_) +
                        QStringLiteral("\n\nWer Zugriff auf das Projekt hat, kann die Datei "
                                       "danach lesen, auch wenn du sie später löschst."),
                    QStringLiteral("Trotzdem hochladen"), QStringLiteral("Zurück"))) {
            list_->approveHeldUpload(key_);
        }
    });
    connect(takeBack_, &QPushButton::clicked, this, [this] {
        // Moves the branch back: asked first, naming every commit it takes back.
        const model::ProjectRecord* r = list_->find(key_);
        const auto* held = r ? r->error.as<gitclone::UploadHeld>() : nullptr;
        // The record's error may have changed since the button was shown. Without the held details
        // there are no commits to name, so nothing is asked or taken back.
        if (!held) return;
        if (confirm(this, QStringLiteral("Commits zurücknehmen?"),
                    QStringLiteral("Diese Commits sind noch nicht online und werden "
                                   "zurückgenommen: ") +
                        outgoingList(held->check) +
                        QStringLiteral(
                            ".\n\nIhre Änderungen bleiben im Ordner, nichts geht verloren. "
                            "Danach kannst du beim Synchronisieren auswählen, was hochgeladen "
                            "wird, und die zurückgehaltene Datei weglassen."),
                    QStringLiteral("Zurücknehmen"), QStringLiteral("Zurück"))) {
            list_->takeBackHeldCommits(key_);
        }
    });
    connect(openFolder_, &QPushButton::clicked, this, [this] { open(model::Launch::Folder); });
    connect(terminal_, &QPushButton::clicked, this, [this] { open(model::Launch::Terminal); });
    connect(codex_, &QPushButton::clicked, this, [this] { open(model::Launch::Codex); });
    connect(claude_, &QPushButton::clicked, this, [this] { open(model::Launch::Claude); });

    auto* top = new QHBoxLayout;
    top->addWidget(name_, 1);
    top->addWidget(clone_);
    top->addWidget(openFolder_);
    top->addWidget(sync_);
    auto* tools = new QHBoxLayout;
    tools->addWidget(terminal_);
    tools->addWidget(codex_);
    tools->addWidget(claude_);
    tools->addStretch(1);
    auto* running = new QHBoxLayout;
    running->addWidget(progress_, 1);
    running->addWidget(cancel_);

    // The order is fixed here and render only switches visibility; hidden widgets take no room in
    // a Qt layout, so an idle row has no gap where the bar and cancel_ would be.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(url_);
    layout->addWidget(gitState_);
    layout->addLayout(tools);
    layout->addLayout(running);
    layout->addWidget(status_);
    layout->addWidget(resolve_, 0, Qt::AlignLeft);
    layout->addWidget(removeLock_, 0, Qt::AlignLeft);
    auto* held = new QHBoxLayout;
    held->addWidget(uploadAnyway_);
    held->addWidget(takeBack_);
    held->addStretch(1);
    layout->addLayout(held);
    layout->addWidget(newSeparator());
}

// Uses the tool paths of the last render. A failure is not shown here but reported to the list
// under key_; statusText words it once the record's outcome is LaunchFailed.
void ProjectRow::open(model::Launch what) {
    if (base::Error err = model::launch(what, folder_, tools_, *prefs_, services_.open)) {
        list_->reportLaunchFailure(key_, what, err);
    }
}

// Sets the visibility of every button on each call, so nothing is left over from an earlier state.
// The result also depends on the list's time: an unchanged record has to be rendered again for its
// age to move on.
void ProjectRow::render(const model::ProjectRecord& r, const model::ToolPaths& tools) {
    using model::ProjectState;
    // Kept for later clicks: open launches with these paths, and the upload question words the
    // status with them.
    tools_ = tools;
    // A reload keeps the row: the service may have renamed the project meanwhile.
    if (name_->text() != text(r.project.Name)) {
        name_->setText(text(r.project.Name));
        setAccessibleName(name_->text());
    }
    if (url_->text() != text(r.project.GitURL)) url_->setText(text(r.project.GitURL));
    status_->setText(statusText(r, tools));
    // Without a folder of its own the project has no working copy to describe, so the state line
    // is emptied and hidden.
    const QString where = folderThereFor(r) ? stateText(r, list_->now()) : QString();
    gitState_->setText(where);
    gitState_->setVisible(!where.isEmpty());

    const bool folderThere = folderThereFor(r);
    const bool foreign = r.state == ProjectState::Foreign;
    const bool idle = r.running() == model::Operation::None;
    const bool git = !tools.git.empty();

    // folderThere is false only for Unusable and NotCloned, so with Unusable excluded the button
    // is left for NotCloned alone. Missing git disables it but does not hide it, and the status
    // line gives the reason.
    clone_->setVisible(r.state != ProjectState::Unusable && !folderThere);
    clone_->setEnabled(git && idle);
    openFolder_->setVisible(folderThere);
    // Another repository's folder: only a look inside.
    for (QPushButton* b : {sync_, terminal_, codex_, claude_})
        b->setVisible(folderThere && !foreign);
    // A lock or a blocked working copy disables the button. The outcome Conflict alone does not,
    // since kMergeConflict asks the user to click here again.
    sync_->setEnabled(git && idle && !r.staleLock && !blocked(r));
    // Follows statusText, which speaks of the lock only while idle and puts a foreign folder
    // first, so the button does not appear without its explanation.
    removeLock_->setVisible(r.staleLock && idle && !foreign);
    uploadAnyway_->setVisible(idle && r.outcome == model::Outcome::UploadHeld);
    // Needs more than uploadAnyway_: a held upload without a recorded head or outgoing commits
    // offers only the upload.
    takeBack_->setVisible(idle && canTakeBack(r));
    // A missing assistant stays visible but greyed out. Neither button waits for idle, so both can
    // be used while an operation runs.
    codex_->setEnabled(!tools.codex.empty());
    claude_->setEnabled(!tools.claude.empty());

    // Progress only from git's figures; a step without them shows a busy bar.
    const bool transfer = !idle && r.cancelable();
    // A step that must finish shows the bar as well, but cancel_ below follows transfer alone.
    progress_->setVisible(transfer || r.mustFinish());
    if (const auto progress = r.progress()) {
        // The range has to be set again each time: a step without figures leaves it at 0 to 0,
        // which QProgressBar draws as a busy bar whatever the value.
        progress_->setRange(0, 100);
        progress_->setValue(progress->percent);
    } else if (transfer || r.mustFinish()) {
        progress_->setRange(0, 0);
    }
    cancel_->setVisible(transfer);

    // Stays visible during a running operation and is only disabled, unlike the buttons for a held
    // upload, which disappear until the project is idle.
    resolve_->setVisible(folderThere && !foreign && model::inConflict(r));
    resolve_->setEnabled(idle);
}

}  // namespace ui
