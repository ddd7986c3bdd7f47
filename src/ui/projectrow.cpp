#include "ui/projectrow.h"

#include <iterator>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "config/config.h"
#include "launcher/launcher.h"
#include "ui/cliptext.h"
#include "ui/confirm.h"
#include "ui/gittext.h"
#include "ui/layouthelpers.h"
#include "ui/text.h"

namespace ui {

namespace {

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

QString launchPrefix(model::Launch what) {
    // In the order of model::Launch.
    static const char* const kPrefixes[] = {
        "Terminal konnte nicht geöffnet werden: ",
        "Codex konnte nicht gestartet werden: ",
        "Claude konnte nicht gestartet werden: ",
        "Ordner konnte nicht geöffnet werden: ",
    };
    static_assert(std::size(kPrefixes) == static_cast<size_t>(model::Launch::Folder) + 1);
    return QString::fromUtf8(kPrefixes[static_cast<size_t>(what)]);
}

bool folderThereFor(const model::ProjectRecord& r) {
    return r.state != model::ProjectState::Unusable && r.state != model::ProjectState::NotCloned;
}

QString heldUploadText(const base::Error& err) {
    const auto* held = err.as<gitclone::UploadHeld>();
    if (!held || held->commits.empty()) return gitErrorText(err);
    const auto& c = held->commits.front();
    const QString start = QStringLiteral("Der Commit „") + text(c.subject) +
                          QStringLiteral("“ enthält ") + text(c.path);
    if (c.hold == gitclone::Hold::TooLarge) {
        return start + QStringLiteral(", das größer als 100 MB ist. Es wurde nichts hochgeladen.");
    }
    return start + QStringLiteral(", das wie ein Geheimnis aussieht. Es wurde nichts hochgeladen.");
}

QString heldBackChangedText(const base::Error& err) {
    const auto* changed = err.as<gitclone::HeldBackChanged>();
    if (!changed || changed->paths.empty()) return gitErrorText(err);
    return text(changed->paths.front()) +
           QStringLiteral(
               " hat hier zurückgehaltene Änderungen und wurde online geändert. Lade "
               "sie hoch oder verwirf sie, dann synchronisiere erneut.");
}

}  // namespace

QString statusText(const model::ProjectRecord& r, const model::ToolPaths& tools) {
    using model::Outcome;
    if (r.state == model::ProjectState::Unusable) return kUnusableSlug;
    if (r.state == model::ProjectState::Foreign) {
        return QStringLiteral("Der Ordner ") + text(r.folder) +
               QStringLiteral(
                   " enthält ein anderes Git-Repository. Benenne ihn um oder wähle ein "
                   "anderes Stammverzeichnis.");
    }
    if (r.staleLock && r.running() == model::Operation::None) return kStaleLock;
    if (r.running() == model::Operation::Clone) {
        return QStringLiteral("Klone nach ") + text(r.folder) + QStringLiteral(" …");
    }
    if (r.running() == model::Operation::Sync) return QStringLiteral("Prüfe Änderungen…");
    if (r.state == model::ProjectState::NotCloned && tools.git.empty()) {
        return QStringLiteral("Git ist nicht installiert (siehe Systemprüfung).");
    }
    switch (r.outcome) {
        case Outcome::None:
            return {};
        case Outcome::Cloned:
            return QStringLiteral("Geklont.");
        case Outcome::Synchronised:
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
            return clipStatus(gitErrorText(r.error, r.gitState && r.gitState->outgoing > 0));
        case Outcome::LaunchFailed:
            return clipStatus(launchFailureText(r.launch, errorText(r.error)));
        case Outcome::UploadHeld:
            return clipStatus(heldUploadText(r.error));
        case Outcome::HeldBackChangedOnline:
            return clipStatus(heldBackChangedText(r.error));
    }
    return {};
}

QString launchFailureText(model::Launch what, const std::string& message) {
    return launchPrefix(what) + text(message);
}

QString stateText(const model::ProjectRecord& r) {
    if (!r.gitState) return {};
    const gitclone::State& s = *r.gitState;
    if (s.conflict) return QStringLiteral("Konflikt");
    QStringList parts;
    if (s.localChanges > 0) parts << QStringLiteral("%1 lokale Änderung(en)").arg(s.localChanges);
    if (s.onlineKnown && s.incoming > 0) {
        parts << QStringLiteral("%1 neue Änderung(en) online").arg(s.incoming);
    }
    if (s.onlineKnown && s.outgoing > 0) {
        parts << QStringLiteral("%1 Commit(s) noch nicht hochgeladen").arg(s.outgoing);
    }
    return parts.isEmpty() ? QStringLiteral("Aktuell") : parts.join(QStringLiteral(" · "));
}

bool dirExists(const QString& path) {
    return QFileInfo(path).isDir();
}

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
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("projectProgress"));
    progress_->setRange(0, 100);
    progress_->setAccessibleName(QStringLiteral("Fortschritt"));
    progress_->hide();

    const std::string key = key_;
    connect(clone_, &QPushButton::clicked, list_, [list = list_, key] { list->clone(key); });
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
        if (!r) return;
        if (confirm(this, QStringLiteral("Trotzdem hochladen?"),
                    statusText(*r, tools_) +
                        QStringLiteral("\n\nWer Zugriff auf das Projekt hat, kann die Datei "
                                       "danach lesen, auch wenn du sie später löschst."),
                    QStringLiteral("Trotzdem hochladen"), QStringLiteral("Zurück"))) {
            list_->approveHeldUpload(key_);
        }
    });
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        if (base::Error err = services_.open(folder_)) {
            list_->reportLaunchFailure(key_, model::Launch::Folder, err);
        }
    });
    connect(terminal_, &QPushButton::clicked, this,
            [this] { openTerminal("", "", model::Launch::Terminal); });
    connect(codex_, &QPushButton::clicked, this,
            [this] { openTerminal("codex", tools_.codex, model::Launch::Codex); });
    connect(claude_, &QPushButton::clicked, this,
            [this] { openTerminal("claude", tools_.claude, model::Launch::Claude); });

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

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(url_);
    layout->addWidget(gitState_);
    layout->addLayout(tools);
    layout->addLayout(running);
    layout->addWidget(status_);
    layout->addWidget(resolve_, 0, Qt::AlignLeft);
    layout->addWidget(removeLock_, 0, Qt::AlignLeft);
    layout->addWidget(uploadAnyway_, 0, Qt::AlignLeft);
    layout->addWidget(newSeparator());
}

void ProjectRow::openTerminal(const std::string& command, const std::string& toolPath,
                              model::Launch what) {
    // Read at the tap, so a changed setting applies at once.
    const std::string program = config::TerminalProgram(*prefs_).toStdString();
    if (base::Error err = launcher::OpenTerminal(folder_, command, program, toolPath)) {
        list_->reportLaunchFailure(key_, what, err);
    }
}

void ProjectRow::render(const model::ProjectRecord& r, const model::ToolPaths& tools) {
    using model::ProjectState;
    tools_ = tools;
    // A reload keeps the row: the service may have renamed the project meanwhile.
    if (name_->text() != text(r.project.Name)) {
        name_->setText(text(r.project.Name));
        setAccessibleName(name_->text());
    }
    if (url_->text() != text(r.project.GitURL)) url_->setText(text(r.project.GitURL));
    status_->setText(statusText(r, tools));
    const QString where = folderThereFor(r) ? stateText(r) : QString();
    gitState_->setText(where);
    gitState_->setVisible(!where.isEmpty());

    const bool folderThere = folderThereFor(r);
    const bool foreign = r.state == ProjectState::Foreign;
    const bool idle = r.running() == model::Operation::None;
    const bool git = !tools.git.empty();

    clone_->setVisible(r.state != ProjectState::Unusable && !folderThere);
    clone_->setEnabled(git && idle);
    openFolder_->setVisible(folderThere);
    // Another repository's folder: only a look inside.
    for (QPushButton* b : {sync_, terminal_, codex_, claude_})
        b->setVisible(folderThere && !foreign);
    sync_->setEnabled(git && idle && !r.staleLock);
    removeLock_->setVisible(r.staleLock && idle && !foreign);
    uploadAnyway_->setVisible(idle && r.outcome == model::Outcome::UploadHeld);
    codex_->setEnabled(!tools.codex.empty());
    claude_->setEnabled(!tools.claude.empty());

    // Progress only from git's figures; a step without them shows a busy bar.
    const bool transfer = !idle && r.cancelable();
    progress_->setVisible(transfer);
    if (const auto progress = r.progress()) {
        progress_->setRange(0, 100);
        progress_->setValue(progress->percent);
    } else if (transfer) {
        progress_->setRange(0, 0);
    }
    cancel_->setVisible(transfer);

    resolve_->setVisible(folderThere && !foreign && model::inConflict(r));
    resolve_->setEnabled(idle);
}

}  // namespace ui
