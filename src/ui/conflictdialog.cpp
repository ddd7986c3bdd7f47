/*
 * Shows the conflicted files of one project and sends the user's decisions to the ProjectList. The
 * dialog keeps no merge state of its own: a click goes through request() to the list, the list
 * changes the record and signals it, and render() redraws from the record. When a requested step
 * ends, render() closes the dialog, or passes an open question to ask(), which may request the
 * same step again, confirmed. waitingForEnd_ links the two halves, and pendingChoice_ remembers
 * which version was being taken.
 */
#include "ui/conflictdialog.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "browseropen/runsonopen.h"
#include "model/launch.h"
#include "ui/confirm.h"
#include "ui/layouthelpers.h"
#include "ui/projectrow.h"
#include "ui/text.h"

namespace ui {

// Passed by openAssistant to the launched assistant. It forbids a commit and an upload because
// finishing the merge is left to this dialog's own button.
const char* const kConflictPrompt =
    "In diesem Projekt ist beim Zusammenführen ein Konflikt entstanden. Finde die betroffenen "
    "Dateien mit git status und löse in jeder die Konfliktmarkierungen auf. Behalte dabei beide "
    "Änderungen, wo es sinnvoll ist. Markiere jede Datei danach mit git add als gelöst. Erstelle "
    "keinen Commit und lade nichts hoch. Erkläre mir zum Schluss kurz, was du entschieden hast.";

namespace {

QString kindText(gitclone::ConflictKind kind) {
    // In the order of gitclone::ConflictKind.
    static const char* const kTexts[] = {
        "hier und online geändert",
        "hier gelöscht, online geändert",
        "online gelöscht, hier geändert",
        "hier und online neu angelegt",
        "hier neu angelegt",
        "online neu angelegt",
    };
    // Catches a text too few or too many: six texts require AddedByThem to be 5. It does not catch
    // a changed order, which would show wrong texts.
    static_assert(std::size(kTexts) ==
                  static_cast<size_t>(gitclone::ConflictKind::AddedByThem) + 1);
    return QString::fromUtf8(kTexts[static_cast<size_t>(kind)]);
}

// Compares in order and copes with different lengths. The same files in another order count as
// different, which costs no more than a rebuild.
bool sameFiles(const std::vector<gitclone::ConflictedFile>& a,
               const std::vector<gitclone::ConflictedFile>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.path == y.path && x.kind == y.kind;
    });
}

QLabel* plainLabel(const QString& s, const char* objectName) {
    QLabel* label = newPlainLabel(s, objectName);
    label->setWordWrap(true);
    return label;
}

// Lives on the heap and deletes itself on close. It follows a single key and can see the record
// vanish, the list be reset or the list itself be destroyed while it is open.
class ConflictDialog : public QDialog {
  public:
    ConflictDialog(QWidget* window, model::ProjectList* list, QSettings* prefs, std::string key,
                   Services services)
        : QDialog(window),
          list_(list),
          prefs_(prefs),
          key_(std::move(key)),
          services_(std::move(services)) {
        setObjectName(QStringLiteral("conflictDialog"));
        setWindowTitle(QStringLiteral("Konflikt lösen"));
        setWindowModality(Qt::WindowModal);
        setAttribute(Qt::WA_DeleteOnClose);
        resize(620, 420);

        auto* intro = plainLabel(
            QStringLiteral("Diese Dateien wurden hier und online unterschiedlich geändert. "
                           "Entscheide für jede Datei, welche Version gilt, oder bearbeite sie "
                           "und markiere sie dann als gelöst."),
            "conflictIntro");
        files_ = new QWidget;
        filesLayout_ = new QVBoxLayout(files_);
        filesLayout_->setContentsMargins(0, 0, 0, 0);
        // The stretch stays last and pushes the file rows to the top; showFiles inserts in front
        // of it.
        filesLayout_->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(files_);
        message_ = plainLabel({}, "conflictMessage");
        message_->hide();

        codex_ = new QPushButton(QStringLiteral("Mit Codex lösen"));
        claude_ = new QPushButton(QStringLiteral("Mit Claude lösen"));
        connect(codex_, &QPushButton::clicked, this,
                [this] { openAssistant(model::Launch::Codex); });
        connect(claude_, &QPushButton::clicked, this,
                [this] { openAssistant(model::Launch::Claude); });
        auto* assistants = new QHBoxLayout;
        assistants->addWidget(codex_);
        assistants->addWidget(claude_);
        assistants->addStretch(1);

        abort_ = new QPushButton(QStringLiteral("Zusammenführen abbrechen"));
        finish_ = new QPushButton(QStringLiteral("Abschließen und hochladen"));
        auto* close = new QPushButton(QStringLiteral("Schließen"));
        // Capturing by reference is enough here and below, because request() calls the function
        // before it returns.
        connect(abort_, &QPushButton::clicked, this,
                [this] { request([&] { list_->abortMerge(key_); }); });
        connect(finish_, &QPushButton::clicked, this,
                [this] { request([&] { list_->finishMerge(key_); }); });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);

        auto* bottom = new QHBoxLayout;
        bottom->addWidget(abort_);
        bottom->addStretch(1);
        bottom->addWidget(finish_);
        bottom->addWidget(close);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(intro);
        layout->addWidget(scroll, 1);
        layout->addWidget(message_);
        layout->addLayout(assistants);
        layout->addLayout(bottom);

        // The signal comes for any project, so other keys are skipped.
        connect(list_, &model::ProjectList::recordChanged, this, [this](const QString& changed) {
            if (changed.toStdString() == key_) render();
        });
        connect(list_, &model::ProjectList::reset, this, &ConflictDialog::render);
        connect(list_, &model::ProjectList::toolsChanged, this, &ConflictDialog::render);
        // Asked for after the signals are connected, so an answer cannot be missed. The render()
        // that follows shows what the record holds so far.
        list_->readConflicts(key_);
        render();
    }

  protected:
    // Files may be fixed outside (an editor, an assistant) while the dialog waits.
    void changeEvent(QEvent* event) override {
        // Reads again when the window becomes active, not when it loses focus. The list may
        // already be gone while the window closes.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && list_) {
            list_->readConflicts(key_);
        }
        QDialog::changeEvent(event);
    }

  private:
    // Brings the whole dialog in line with the record, and may run at any time, also from within
    // request(). The end of a requested step is handled first, since it can close the dialog and
    // make the rest pointless.
    void render() {
        const model::ProjectRecord* r = list_ ? list_->find(key_) : nullptr;
        if (!r) {
            reject();  // signed out or the project is gone
            return;
        }
        const bool idle = r->running() == model::Operation::None;
        // Idle alone is not enough: the record is idle before a click too, and an old outcome must
        // not close a dialog just opened.
        if (idle && waitingForEnd_) {
            // Cleared first, so that a later render() does not handle the same end again.
            waitingForEnd_ = false;
            // These two outcomes leave nothing to resolve. After any other, such as a single file
            // being marked, the dialog stays open.
            if (r->outcome == model::Outcome::MergeAborted ||
                r->outcome == model::Outcome::Synchronised) {
                accept();
                return;
            }
            // Asked outside this handler: the question box runs an event loop of its own.
            auto question = list_->takeQuestion(key_);
            if (question.first != model::Question::None) {
                // Runs from the event loop once this render() is finished, with its own copy of
                // the question; as `this` is the context, it is dropped if the dialog is deleted
                // first.
                QTimer::singleShot(0, this,
                                   [this, question] { ask(question.first, question.second); });
            }
        }
        folder_ = r->folder;
        // No value means the conflicts have not been read yet; an empty list means none are left.
        // Only the second may enable finishing.
        const bool read = r->conflicts.has_value();
        const std::vector<gitclone::ConflictedFile> files =
            read ? *r->conflicts : std::vector<gitclone::ConflictedFile>{};
        // Rebuilt when files or idle state differ, so a signal that changes neither leaves the
        // buttons in place. The idle state counts because the row buttons take their enabled state
        // when they are built.
        if (!read || !sameFiles(files, shown_) || idle != shownIdle_) showFiles(files, read, idle);
        abort_->setEnabled(idle);
        finish_->setEnabled(idle && read && files.empty());
        // A terminal program of the user's own choosing never receives a command.
        const model::ToolPaths& tools = list_->tools();
        const bool passes = model::terminalStartsAssistants(*prefs_);
        codex_->setVisible(passes && !tools.codex.empty());
        claude_->setVisible(passes && !tools.claude.empty());
        codex_->setEnabled(idle);
        claude_->setEnabled(idle);
    }

    // The step stopped for the user's word: asked, and on "yes" requested again, confirmed.
    void ask(model::Question question, const std::vector<std::string>& paths) {
        // Time has passed since render() scheduled this, so the list is checked again.
        if (!list_ || question == model::Question::None) return;
        QString list;
        // Starts with a line break, so it can be appended to a sentence ending in a colon: two
        // paths give "\na\nb".
        for (const auto& p : paths) list += QStringLiteral("\n") + text(p);
        const QString first = paths.empty() ? QString() : text(paths.front());
        const std::string path = paths.empty() ? std::string() : paths.front();
        // The wording of one question and the call that repeats the step; the `true` in these
        // calls tells the list that the user has agreed.
        struct Ask {
            QString title, body, yes;
            std::function<void()> again;
        };
        Ask a;
        switch (question) {
            case model::Question::None:
                return;
            case model::Question::AbortMerge:
                a = {QStringLiteral("Zusammenführen abbrechen"),
                     QStringLiteral("Zusammenführen abbrechen? Diese Dateien werden auf den "
                                    "Stand vor dem Zusammenführen zurückgesetzt:") +
                         list,
                     QStringLiteral("Verwerfen und abbrechen"),
                     [this] { list_->abortMerge(key_, true); }};
                break;
            case model::Question::MarkersOnMark:
                a = {QStringLiteral("Als gelöst markieren"),
                     first + QStringLiteral(" enthält noch Konfliktmarkierungen. Trotzdem als "
                                            "gelöst markieren?"),
                     QStringLiteral("Als gelöst markieren"), [this, path] {
                         list_->resolveFile(key_, path, model::Resolution::MarkResolved, true);
                     }};
                break;
            case model::Question::OverwriteEdited:
                a = {QStringLiteral("Datei überschreiben"),
                     first + QStringLiteral(" wurde seit dem Konflikt bearbeitet. Diese "
                                            "Änderungen gehen verloren. Trotzdem überschreiben?"),
                     QStringLiteral("Überschreiben"),
                     [this, path] { list_->resolveFile(key_, path, pendingChoice_, true); }};
                break;
            case model::Question::MarkersOnUpload:
                a = {QStringLiteral("Abschließen und hochladen"),
                     QStringLiteral("Diese Dateien enthalten noch Konfliktmarkierungen:") + list,
                     QStringLiteral("Trotzdem hochladen"),
                     [this] { list_->finishMerge(key_, true); }};
                break;
        }
        // A question about one file needs the file.
        if (path.empty() && (question == model::Question::MarkersOnMark ||
                             question == model::Question::OverwriteEdited))
            return;
        // The repeat goes through request() like a first click. Finishing with markers left runs
        // finishMerge(key_), stops with MarkersOnUpload, asks here, and on yes runs
        // finishMerge(key_, true).
        if (confirm(this, a.title, a.body, a.yes, QStringLiteral("Zurück"))) request(a.again);
    }

    // A request the list refuses (the folder is another job's) is said, never silently lost.
    void request(const std::function<void()>& start) {
        if (!list_) return;
        showMessage({});
        // Set before start(), which may signal a change and so reach render() before it returns.
        waitingForEnd_ = true;
        start();
        const model::ProjectRecord* r = list_ ? list_->find(key_) : nullptr;
        // A record still without a running operation is taken as a refusal. The flag is withdrawn,
        // or the end of somebody else's operation would be treated as the answer to this click.
        if (r && r->running() == model::Operation::None) {
            waitingForEnd_ = false;
            showMessage(
                QStringLiteral("Das geht gerade nicht: In diesem Ordner arbeitet schon "
                               "ein anderer Vorgang. Versuche es danach noch einmal."));
        }
    }

    // Uses the folder from the last render(). Success passes an empty text, which also clears an
    // older message.
    void openAssistant(model::Launch what) {
        const base::Error err =
            model::launch(what, folder_, list_->tools(), *prefs_, services_.open, kConflictPrompt);
        showMessage(err ? launchFailureText(what, errorText(err)) : QString());
    }

    void showMessage(const QString& shown) {
        message_->setText(shown);
        message_->setVisible(!shown.isEmpty());
    }

    // Replaces the file rows. Until the conflicts are read the area stays blank; with none left it
    // shows one line saying so.
    void showFiles(const std::vector<gitclone::ConflictedFile>& files, bool read, bool idle) {
        shown_ = files;
        shownIdle_ = idle;
        // A button of the old list may be the one whose click got us here.
        for (QWidget* w : fileRows_) {
            // Hidden now, deleted when control is back in the event loop, so a button is not
            // destroyed inside its own click handler.
            w->hide();
            w->deleteLater();
        }
        fileRows_.clear();
        if (read && files.empty()) {
            auto* done = plainLabel(QStringLiteral("Alle Konflikte sind gelöst."), "conflictDone");
            filesLayout_->insertWidget(0, done);
            fileRows_.push_back(done);
            return;
        }
        // Counts up from 0, so new rows keep the order of files and stand before old ones still
        // awaiting deletion.
        int at = 0;
        for (const auto& file : files) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("conflictFile"));
            auto* name = plainLabel(text(file.path), "conflictPath");
            setBold(name);
            auto* kind = plainLabel(kindText(file.kind), "conflictKind");
            auto* buttons = new QHBoxLayout;
            // Captures by reference because it is used within this pass of the loop; the click
            // handlers outlive it and hold their own copy of path.
            auto add = [&](const QString& label, auto fn) {
                auto* b = new QPushButton(label);
                b->setEnabled(idle);
                connect(b, &QPushButton::clicked, this, fn);
                buttons->addWidget(b);
            };
            const std::string path = file.path;
            add(QStringLiteral("Meine Version behalten"), [this, path] {
                // Noted before the request, as the list may come back with OverwriteEdited, and
                // ask() then repeats this choice.
                pendingChoice_ = model::Resolution::KeepMine;
                request([&] { list_->resolveFile(key_, path, model::Resolution::KeepMine); });
            });
            add(QStringLiteral("Online-Version übernehmen"), [this, path] {
                pendingChoice_ = model::Resolution::TakeTheirs;
                request([&] { list_->resolveFile(key_, path, model::Resolution::TakeTheirs); });
            });
            add(QStringLiteral("Als gelöst markieren"), [this, path] {
                request([&] { list_->resolveFile(key_, path, model::Resolution::MarkResolved); });
            });
            // Opening changes nothing in the merge, so it bypasses request() and waits for no end.
            add(QStringLiteral("Datei öffnen"), [this, path] { openFile(path); });
            buttons->addStretch(1);
            auto* layout = new QVBoxLayout(row);
            layout->addWidget(name);
            layout->addWidget(kind);
            layout->addLayout(buttons);
            filesLayout_->insertWidget(at++, row);
            fileRows_.push_back(row);
        }
    }

    // Opens the file, its folder or nothing, and says why if it is not the file. With folder "/p"
    // and path "src/a.txt" the target is "/p/src/a.txt", or "/p/src" if opening the file would run
    // it.
    void openFile(const std::string& path) {
        const QString file = QDir::toNativeSeparators(
            QDir::cleanPath(text(folder_) + QLatin1Char('/') + text(path)));
        QString shown;
        std::string target = file.toStdString();
        // Tested before existence, so for such a file the folder is opened whether or not the file
        // is still there.
        if (browseropen::RunsWhenOpened(file.toStdString())) {
            shown = QStringLiteral(
                "Diese Datei könnte beim Öffnen ein Programm starten. Sie wird "
                "daher nicht geöffnet; der Ordner wird stattdessen geöffnet.");
            target = QDir::toNativeSeparators(QFileInfo(file).absolutePath()).toStdString();
        } else if (!QFileInfo::exists(file)) {
            shown = QStringLiteral("Diese Datei gibt es hier nicht (sie wurde gelöscht).");
            // An empty target skips the open below; a file deleted on this side is a normal case
            // in a conflict.
            target.clear();
        }
        if (!target.empty()) {
            if (base::Error err = services_.open(target)) {
                // Replaces an earlier notice, since the failure is what the user has to know.
                shown = QStringLiteral("Konnte nicht geöffnet werden: ") + errorQText(err);
            }
        }
        showMessage(shown);
    }

    // The window deletes the list before this dialog, which may still see its own deactivation.
    QPointer<model::ProjectList> list_;
    // Not owned and dereferenced without a check, so it must be set and outlive the dialog.
    QSettings* prefs_;
    std::string key_;
    Services services_;
    // Copied from the record by render(), so opening a file or an assistant needs no lookup.
    std::string folder_;
    // True from a click until render() sees the project idle again or request() finds the step
    // refused.
    bool waitingForEnd_ = false;
    model::Resolution pendingChoice_ = model::Resolution::KeepMine;
    // With shownIdle_, what the rows on screen were built from; render() compares against it.
    std::vector<gitclone::ConflictedFile> shown_;
    bool shownIdle_ = false;
    // The rows now on screen; files_ owns the widgets, this list is for replacing them.
    std::vector<QWidget*> fileRows_;
    QWidget* files_;
    QVBoxLayout* filesLayout_;
    QLabel* message_;
    QPushButton* codex_;
    QPushButton* claude_;
    QPushButton* abort_;
    QPushButton* finish_;
};

}  // namespace

// Returns at once. The dialog is modal to the window and frees itself when closed, so no pointer
// is handed back.
void openConflictDialog(QWidget* window, model::ProjectList* list, QSettings* prefs,
                        const std::string& key, const Services& services) {
    auto* dialog = new ConflictDialog(window, list, prefs, key, services);
    dialog->open();
}

}  // namespace ui
