#include "ui/projectrow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "base/worker.h"
#include "config/config.h"
#include "launcher/launcher.h"
#include "ui/commitdialog.h"
#include "ui/gittext.h"
#include "ui/layouthelpers.h"

namespace ui {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

const QString kMergeConflict = QStringLiteral(
    "Git konnte deine lokalen Änderungen nicht automatisch mit den Änderungen aus dem Projekt "
    "online zusammenführen (Merge-Konflikt). Öffne ein Terminal in diesem Projekt (Button oben) "
    "und lass Codex oder Claude helfen, den Konflikt zu lösen. Klicke danach hier erneut auf "
    "„Synchronisieren“.");

const QString kUnusableSlug = QStringLiteral(
    "Der Ordnername dieses Projekts ist nicht verwendbar, daher kann es hier nicht geklont werden. "
    "Bitte ändere den Kurznamen auf der tidewillow-Website.");

constexpr auto kGitDeadline = std::chrono::seconds(120);

// The row's behaviour, owned by the row widget: handlers and worker hand-overs are bound to it,
// so work that outlives a replaced list reports into nothing.
class RowController : public QObject {
  public:
    RowController(QWidget* row, QSettings* prefs, QWidget* window,
                  gitclone::Credentials credentials, tidewillowapi::Project project,
                  std::string folder, Services services, QLabel* status, QHBoxLayout* topActions,
                  QHBoxLayout* toolActions)
        : QObject(row),
          prefs_(prefs),
          window_(window),
          credentials_(std::move(credentials)),
          project_(std::move(project)),
          folder_(std::move(folder)),
          services_(std::move(services)),
          status_(status),
          topActions_(topActions),
          toolActions_(toolActions),
          post_(this) {}

    void renderActions();

  private:
    // Shows the text and rebuilds the buttons; callable from any thread.
    void reportStatus(const QString& message) const {
        post_([self = const_cast<RowController*>(this), message] {
            self->status_->setText(message);
            self->renderActions();
        });
    }
    QPushButton* terminalButton(const QString& label, const std::string& command,
                                const QString& errorPrefix);
    void cloneProject(QPushButton* button);
    void synchronise(QPushButton* button);
    void commitAndSync(const QString& message) const;
    // Pull, then push; a failed pull with unmerged files afterwards is a merge conflict.
    void syncProject(const base::Context& ctx) const;

    QSettings* prefs_;
    QWidget* window_;
    gitclone::Credentials credentials_;
    tidewillowapi::Project project_;
    std::string folder_;
    Services services_;
    QLabel* status_;
    QHBoxLayout* topActions_;
    QHBoxLayout* toolActions_;
    base::UiPost post_;
};

QPushButton* RowController::terminalButton(const QString& label, const std::string& command,
                                           const QString& errorPrefix) {
    auto* button = new QPushButton(label);
    connect(button, &QPushButton::clicked, this, [this, command, errorPrefix] {
        // Read at the tap, so a changed setting applies at once.
        const std::string program = config::TerminalProgram(*prefs_).toStdString();
        if (base::Error err = launcher::OpenTerminal(folder_, command, program)) {
            status_->setText(errorPrefix + text(err.message()));
        }
    });
    return button;
}

void RowController::renderActions() {
    clearWidgets(topActions_);
    clearWidgets(toolActions_);
    const bool git = gitclone::Available();

    if (!dirExists(text(folder_))) {
        auto* clone = new QPushButton(QStringLiteral("Klonen"));
        connect(clone, &QPushButton::clicked, this, [this, clone] { cloneProject(clone); });
        topActions_->addWidget(clone);
        if (!git) {
            clone->setEnabled(false);
            status_->setText(QStringLiteral("Git ist nicht installiert (siehe Systemprüfung)."));
        }
        return;
    }

    toolActions_->addWidget(terminalButton(
        QStringLiteral("Terminal"), "", QStringLiteral("Terminal konnte nicht geöffnet werden: ")));
    auto* codex = terminalButton(QStringLiteral("Codex"), "codex",
                                 QStringLiteral("Codex konnte nicht gestartet werden: "));
    codex->setEnabled(launcher::Available("codex"));
    toolActions_->addWidget(codex);
    auto* claude = terminalButton(QStringLiteral("Claude"), "claude",
                                  QStringLiteral("Claude konnte nicht gestartet werden: "));
    claude->setEnabled(launcher::Available("claude"));
    toolActions_->addWidget(claude);

    auto* openFolder = new QPushButton(QStringLiteral("Ordner öffnen"));
    connect(openFolder, &QPushButton::clicked, this, [this] {
        if (base::Error err = services_.open(folder_)) {
            status_->setText(QStringLiteral("Ordner konnte nicht geöffnet werden: ") +
                             text(err.message()));
        }
    });
    topActions_->addWidget(openFolder);

    auto* sync = new QPushButton(QStringLiteral("Synchronisieren"));
    sync->setEnabled(git);
    connect(sync, &QPushButton::clicked, this, [this, sync] { synchronise(sync); });
    topActions_->addWidget(sync);
}

void RowController::cloneProject(QPushButton* button) {
    button->setEnabled(false);
    status_->setText(QStringLiteral("Klone nach ") + text(folder_) + QStringLiteral(" …"));
    base::startWorker([self = this, post = post_, url = project_.GitURL, folder = folder_,
                       credentials = credentials_, button = QPointer<QPushButton>(button)] {
        const auto ctx = base::Context::withTimeout(base::appContext(), kGitDeadline);
        base::Error err = gitclone::Clone(ctx, url, folder, credentials);
        post([self, err, button] {
            if (err) {
                self->status_->setText(gitErrorText(err));
                if (button) button->setEnabled(true);
                return;
            }
            self->status_->setText(QStringLiteral("Geklont."));
            self->renderActions();
        });
    });
}

void RowController::synchronise(QPushButton* button) {
    button->setEnabled(false);
    status_->setText(QStringLiteral("Prüfe Änderungen…"));
    base::startWorker([self = this, post = post_, folder = folder_] {
        const auto ctx = base::Context::withTimeout(base::appContext(), kGitDeadline);
        auto conflicts = gitclone::HasConflicts(ctx, folder);
        if (!conflicts.ok()) return self->reportStatus(gitErrorText(conflicts.error()));
        if (conflicts.value()) return self->reportStatus(kMergeConflict);
        auto changes = gitclone::HasChanges(ctx, folder);
        if (!changes.ok()) return self->reportStatus(gitErrorText(changes.error()));
        if (!changes.value()) return self->syncProject(ctx);
        // The dialog is not bounded in time; the commit gets a fresh deadline afterwards.
        post([self] {
            // The dialog belongs to the window and may outlive a replaced row.
            askCommitMessage(self->window_, [row = QPointer<RowController>(self)](
                                                const QString& message, bool confirmed) {
                if (!row) return;
                if (!confirmed) return row->reportStatus(QStringLiteral("Abgebrochen."));
                row->commitAndSync(message);
            });
        });
    });
}

void RowController::commitAndSync(const QString& message) const {
    base::startWorker([self = this, folder = folder_, message = message.toStdString()] {
        const auto ctx = base::Context::withTimeout(base::appContext(), kGitDeadline);
        if (base::Error err = gitclone::Commit(ctx, folder, message)) {
            return self->reportStatus(gitErrorText(err));
        }
        self->syncProject(ctx);
    });
}

void RowController::syncProject(const base::Context& ctx) const {
    base::Error pulled = gitclone::Pull(ctx, folder_, project_.GitURL, credentials_);
    if (pulled) {
        auto conflicts = gitclone::HasConflicts(ctx, folder_);
        if (conflicts.ok() && conflicts.value()) return reportStatus(kMergeConflict);
        return reportStatus(gitErrorText(pulled));
    }
    if (base::Error pushed = gitclone::Push(ctx, folder_, project_.GitURL, credentials_)) {
        return reportStatus(gitErrorText(pushed));
    }
    reportStatus(QStringLiteral("Synchronisiert."));
}

}  // namespace

bool usableFolderName(const std::string& slug) {
    if (slug.empty() || slug == "." || slug == "..") return false;
    for (char c : slug) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool dirExists(const QString& path) {
    return QFileInfo(path).isDir();
}

QWidget* newProjectRow(QSettings* prefs, QWidget* window, const gitclone::Credentials& credentials,
                       const tidewillowapi::Project& project, const Services& services) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("projectRow"));
    row->setAccessibleName(text(project.Name));

    auto* name = new QLabel(text(project.Name));
    name->setObjectName(QStringLiteral("projectName"));
    setBold(name);
    auto* url = new QLabel(text(project.GitURL));
    url->setObjectName(QStringLiteral("projectUrl"));
    url->setTextFormat(Qt::PlainText);
    url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("projectStatus"));
    status->setWordWrap(true);
    status->setTextFormat(Qt::PlainText);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* topActions = new QHBoxLayout;
    auto* toolActions = new QHBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(name, 1);
    top->addLayout(topActions);
    auto* tools = new QHBoxLayout;
    tools->addLayout(toolActions);
    tools->addStretch(1);

    auto* layout = new QVBoxLayout(row);
    layout->addLayout(top);
    layout->addWidget(url);
    layout->addLayout(tools);
    layout->addWidget(status);
    layout->addWidget(newSeparator());

    // The folder is fixed now; a later change of the root folder reaches new rows only.
    if (!usableFolderName(project.Slug)) {
        status->setText(kUnusableSlug);
        return row;
    }
    const QString folder = QDir::toNativeSeparators(
        QDir::cleanPath(config::RootDir(*prefs) + QLatin1Char('/') + text(project.Slug)));
    auto* controller =
        new RowController(row, prefs, window, credentials, project, folder.toStdString(), services,
                          status, topActions, toolActions);
    controller->renderActions();
    return row;
}

}  // namespace ui
