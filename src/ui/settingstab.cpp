/*
 * Builds the settings page: root folder, terminal program, and two support actions for the log
 * folder and a diagnosis. Changes are written to prefs at once, so there is no save button, and
 * handlers read the stored values back from there instead of from the entries. Their outcomes meet
 * in one status label, where the latest text replaces the one before. Gathering the diagnosis is
 * the one job handed to a worker, which posts its text back to the tab.
 */
#include <QClipboard>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "applog/applog.h"
#include "base/worker.h"
#include "config/config.h"
#include "config/syncedfolder.h"
#include "launcher/launcher.h"
#include "model/toolcheck.h"
#include "ui/aboutline.h"
#include "ui/diagnosis.h"
#include "ui/syncedtext.h"
#include "ui/tabs.h"
#include "ui/text.h"

namespace ui {

// The handlers keep prefs and window as plain pointers, so both must live as long as the tab can
// be clicked. rootChanged may be empty. The tab is returned without a parent; the caller has to
// place it in a widget tree.
QWidget* newSettingsTab(QSettings* prefs, QWidget* window, const Services& services,
                        std::function<void()> rootChanged) {
    auto* tab = new QWidget;

    auto* status = new QLabel;
    // The diagnosis callback finds the label by this name, so a change here must be made there
    // too.
    status->setObjectName(QStringLiteral("settingsStatus"));
    status->setWordWrap(false);
    status->setTextFormat(Qt::PlainText);  // paths and the system's error texts

    auto* rootEntry = new QLineEdit(config::RootDir(*prefs));
    rootEntry->setObjectName(QStringLiteral("rootDirEntry"));
    rootEntry->setAccessibleName(QStringLiteral("Stammverzeichnis"));
    // Display only: a new path comes in through the folder dialog, so it passes EnsureRootDir
    // before it is stored.
    rootEntry->setEnabled(false);

    // Shown while the root folder lies in a folder a sync service mirrors.
    auto* rootWarning = new QLabel;
    rootWarning->setObjectName(QStringLiteral("rootWarning"));
    rootWarning->setWordWrap(true);
    rootWarning->setTextFormat(Qt::PlainText);
    // Used for the stored folder and again after a new choice. An empty warning hides the label,
    // so a change to a folder that is not synced also clears the old warning.
    const auto warnAbout = [rootWarning](const QString& root) {
        const QString warning = syncedFolderWarning(
            config::SyncedBy(config::CurrentSyncEnvironment(), root.toStdString()));
        rootWarning->setText(warning);
        rootWarning->setVisible(!warning.isEmpty());
    };
    warnAbout(rootEntry->text());

    auto* choose = new QPushButton(QStringLiteral("Ordner wählen…"));
    // With tab as the context object the connection ends when the tab is destroyed; the same holds
    // for the other buttons here.
    QObject::connect(
        choose, &QPushButton::clicked, tab,
        [prefs, window, rootEntry, status, chooseFolder = services.chooseFolder, rootChanged,
         warnAbout] {
            const QString path = chooseFolder(window);
            if (path.isEmpty()) return;  // cancelled: nothing changes
            // The folder must exist before anything is stored. On failure prefs, entry and warning
            // keep the old root, and rootChanged is not called.
            if (base::Error err = config::EnsureRootDir(path)) {
                status->setText(QStringLiteral("Ordner konnte nicht angelegt werden: ") +
                                errorQText(err));
                return;
            }
            // Stored before rootChanged runs, so whatever that call reloads finds the new path in
            // prefs.
            config::SetRootDir(*prefs, path);
            rootEntry->setText(path);
            warnAbout(path);
            status->setText(QStringLiteral("Gespeichert."));
            // The project list follows at once, not at its next load.
            if (rootChanged) rootChanged();
        });

    // An empty value stands for the system default, which the placeholder then names.
    auto* terminalEntry = new QLineEdit(config::TerminalProgram(*prefs));
    terminalEntry->setObjectName(QStringLiteral("terminalEntry"));
    terminalEntry->setAccessibleName(QStringLiteral("Terminal-Programm"));
    terminalEntry->setPlaceholderText(QStringLiteral("Systemstandard"));
    // Connected only after the stored value is shown, so building the tab writes nothing.
    QObject::connect(terminalEntry, &QLineEdit::textChanged, tab,
                     [prefs](const QString& text) { config::SetTerminalProgram(*prefs, text); });

    auto* test = new QPushButton(QStringLiteral("Testen"));
    // Tests the stored program, not the entry's text. The two agree because textChanged writes
    // every edit to prefs, so no separate save is needed before a test.
    QObject::connect(test, &QPushButton::clicked, tab, [prefs, status] {
        // Without a known home folder the terminal starts in the current directory.
        const QString folder = config::HomeDir().value_or(QStringLiteral("."));
        base::Error err = launcher::OpenTerminal(folder.toStdString(), "",
                                                 config::TerminalProgram(*prefs).toStdString());
        if (err) {
            status->setText(QStringLiteral("Terminal konnte nicht geöffnet werden: ") +
                            errorQText(err));
        } else {
            status->setText(QStringLiteral("Terminal geöffnet."));
        }
    });

    auto* reset = new QPushButton(QStringLiteral("Zurücksetzen"));
    QObject::connect(reset, &QPushButton::clicked, tab, [prefs, terminalEntry, status] {
        // textChanged fires only on a real change: going from "xterm" to empty stores the empty
        // value through the connection above, while an entry that is already empty stays silent.
        terminalEntry->setText(QString());
        config::SetTerminalProgram(*prefs, QString());  // also when the entry was empty already
        status->setText(QStringLiteral("Gespeichert."));
    });

    auto* hint = new QLabel(QStringLiteral(
        "Leer = Systemstandard (Windows: cmd · macOS: Terminal.app · Linux: erster gefundener "
        "Terminal-Emulator). Eigene Angabe z.B. „wt“/„powershell“ (Windows), „iTerm“ (macOS), "
        "„konsole“/„xterm“ (Linux)."));
    hint->setWordWrap(true);

    // The warning sits below entry and button inside the same form row; while hidden it takes no
    // space.
    auto* rootLine = new QHBoxLayout;
    rootLine->addWidget(rootEntry, 1);
    rootLine->addWidget(choose);
    auto* rootRow = new QVBoxLayout;
    rootRow->addLayout(rootLine);
    rootRow->addWidget(rootWarning);

    auto* terminalRow = new QHBoxLayout;
    terminalRow->addWidget(terminalEntry, 1);
    terminalRow->addWidget(test);
    terminalRow->addWidget(reset);
    auto* terminalBox = new QVBoxLayout;
    terminalBox->addLayout(terminalRow);
    terminalBox->addWidget(hint);

    auto* form = new QFormLayout;
    // Set explicitly because the default depends on the platform style, and some styles keep
    // fields at their size hint, too narrow for long paths.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Stammverzeichnis"), rootRow);
    form->addRow(QStringLiteral("Terminal-Programm"), terminalBox);

    // Help for support: the log folder, and a diagnosis on the clipboard.
    auto* openLog = new QPushButton(QStringLiteral("Protokoll öffnen"));
    QObject::connect(openLog, &QPushButton::clicked, tab, [status, open = services.open] {
        // An empty applog::folder() falls back to the default folder. The diagnosis below follows
        // the same rule, so both actions refer to the same place.
        const QString folder =
            applog::folder().isEmpty() ? applog::defaultFolder() : applog::folder();
        // The folder may not exist yet, and the system's handler needs something to open; an
        // existing folder is left as it is.
        QDir().mkpath(folder);
        // Qt writes paths with "/", which becomes "\" on Windows before the path leaves the
        // program. Success writes no status, so an earlier text stays.
        if (base::Error err = open(QDir::toNativeSeparators(folder).toStdString())) {
            status->setText(QStringLiteral("Ordner konnte nicht geöffnet werden: ") +
                            errorQText(err));
        }
    });
    auto* copyDiagnosis = new QPushButton(QStringLiteral("Diagnose kopieren"));
    copyDiagnosis->setObjectName(QStringLiteral("copyDiagnosis"));
    QObject::connect(copyDiagnosis, &QPushButton::clicked, tab, [prefs, tab, copyDiagnosis] {
        // Disabled until the posted callback enables it again, so a second click cannot start
        // another worker meanwhile.
        copyDiagnosis->setEnabled(false);
        // Log files and the disk are read in a worker; the tab takes the text back.
        base::startWorker([results = model::ToolCheck::instance()->results(),
                           root = config::RootDir(*prefs),
                           logs = applog::folder().isEmpty() ? applog::defaultFolder()
                                                             : applog::folder(),
                           post = base::UiPostTo<QWidget>(tab)] {
            const std::string text = diagnosisText(results, root, logs);
            // Clipboard and widgets may be used only in the UI thread, so the finished text
            // travels back through post. The callback looks up label and button by object name
            // below self; findChild returns null for a name it cannot find, so the names must
            // match those set above.
            post([text](QWidget* self) {
                QGuiApplication::clipboard()->setText(QString::fromStdString(text));
                self->findChild<QLabel*>(QStringLiteral("settingsStatus"))
                    ->setText(QStringLiteral("Kopiert."));
                self->findChild<QPushButton*>(QStringLiteral("copyDiagnosis"))->setEnabled(true);
            });
        });
    });
    auto* supportRow = new QHBoxLayout;
    supportRow->addWidget(openLog);
    supportRow->addWidget(copyDiagnosis);
    supportRow->addStretch(1);

    // Until this point the widgets have no parent. Adding the nested layouts to the tab's layout
    // makes the tab their owner, so they are deleted with it.
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addLayout(supportRow);
    layout->addWidget(status);
    // Takes up the spare height and so keeps the about line at the bottom.
    layout->addStretch(1);
    layout->addWidget(newAboutLine(services));
    return tab;
}

}  // namespace ui
