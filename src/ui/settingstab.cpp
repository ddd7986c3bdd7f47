#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/config.h"
#include "launcher/launcher.h"
#include "ui/tabs.h"

namespace ui {

QWidget* newSettingsTab(QSettings* prefs, QWidget* window, const Services& services,
                        std::function<void()> rootChanged) {
    auto* tab = new QWidget;

    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("settingsStatus"));
    status->setWordWrap(false);
    status->setTextFormat(Qt::PlainText);  // paths and the system's error texts

    auto* rootEntry = new QLineEdit(config::RootDir(*prefs));
    rootEntry->setObjectName(QStringLiteral("rootDirEntry"));
    rootEntry->setAccessibleName(QStringLiteral("Stammverzeichnis"));
    rootEntry->setEnabled(false);

    auto* choose = new QPushButton(QStringLiteral("Ordner wählen…"));
    QObject::connect(
        choose, &QPushButton::clicked, tab,
        [prefs, window, rootEntry, status, chooseFolder = services.chooseFolder, rootChanged] {
            const QString path = chooseFolder(window);
            if (path.isEmpty()) return;  // cancelled: nothing changes
            if (base::Error err = config::EnsureRootDir(path)) {
                status->setText(QStringLiteral("Ordner konnte nicht angelegt werden: ") +
                                QString::fromStdString(err.message()));
                return;
            }
            config::SetRootDir(*prefs, path);
            rootEntry->setText(path);
            status->setText(QStringLiteral("Gespeichert."));
            // The project list follows at once, not at its next load.
            if (rootChanged) rootChanged();
        });

    auto* terminalEntry = new QLineEdit(config::TerminalProgram(*prefs));
    terminalEntry->setObjectName(QStringLiteral("terminalEntry"));
    terminalEntry->setAccessibleName(QStringLiteral("Terminal-Programm"));
    terminalEntry->setPlaceholderText(QStringLiteral("Systemstandard"));
    // Connected only after the stored value is shown, so building the tab writes nothing.
    QObject::connect(terminalEntry, &QLineEdit::textChanged, tab,
                     [prefs](const QString& text) { config::SetTerminalProgram(*prefs, text); });

    auto* test = new QPushButton(QStringLiteral("Testen"));
    QObject::connect(test, &QPushButton::clicked, tab, [prefs, status] {
        const QString folder = config::HomeDir().value_or(QStringLiteral("."));
        base::Error err = launcher::OpenTerminal(folder.toStdString(), "",
                                                 config::TerminalProgram(*prefs).toStdString());
        if (err) {
            status->setText(QStringLiteral("Terminal konnte nicht geöffnet werden: ") +
                            QString::fromStdString(err.message()));
        } else {
            status->setText(QStringLiteral("Terminal geöffnet."));
        }
    });

    auto* reset = new QPushButton(QStringLiteral("Zurücksetzen"));
    QObject::connect(reset, &QPushButton::clicked, tab, [prefs, terminalEntry, status] {
        terminalEntry->setText(QString());
        config::SetTerminalProgram(*prefs, QString());  // also when the entry was empty already
        status->setText(QStringLiteral("Gespeichert."));
    });

    auto* hint = new QLabel(QStringLiteral(
        "Leer = Systemstandard (Windows: cmd · macOS: Terminal.app · Linux: erster gefundener "
        "Terminal-Emulator). Eigene Angabe z.B. „wt“/„powershell“ (Windows), „iTerm“ (macOS), "
        "„konsole“/„xterm“ (Linux)."));
    hint->setWordWrap(true);

    auto* rootRow = new QHBoxLayout;
    rootRow->addWidget(rootEntry, 1);
    rootRow->addWidget(choose);

    auto* terminalRow = new QHBoxLayout;
    terminalRow->addWidget(terminalEntry, 1);
    terminalRow->addWidget(test);
    terminalRow->addWidget(reset);
    auto* terminalBox = new QVBoxLayout;
    terminalBox->addLayout(terminalRow);
    terminalBox->addWidget(hint);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Stammverzeichnis"), rootRow);
    form->addRow(QStringLiteral("Terminal-Programm"), terminalBox);

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(status);
    layout->addStretch(1);
    return tab;
}

}  // namespace ui
