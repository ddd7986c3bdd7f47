/*
 * Builds the tab that lists the tools found on this system and lets the user install the others. A
 * run of model::ToolCheck drives the list: its start replaces the rows with a waiting text, its
 * end builds one row per result. Buttons in the rows either put a tool into model::InstallQueue or
 * show advice on installing it by hand. A successful installation starts the next run, which
 * closes the circle. Rows are thrown away with each run, so the state of an installation lives in
 * the queue and a new row asks for it.
 */
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "installer/installer.h"
#include "model/toolcheck.h"
#include "systemcheck/systemcheck.h"
#include "systemcheck/tooltable.h"
#include "ui/errortext.h"
#include "ui/firstframe.h"
#include "ui/layouthelpers.h"
#include "ui/systemchecktab.h"
#include "ui/tabs.h"

namespace ui {

namespace {

// What a row shows for one result. installable decides whether the row gets a button; it is also
// true for a tool that was found but gave no answer or an error.
struct RowLook {
    QString symbol;
    QString text;
    bool installable;
};

// First matching test wins.
RowLook lookOf(const systemcheck::Result& r) {
    if (!r.Found) return {QStringLiteral("✗"), QStringLiteral("nicht gefunden"), true};
    // A count of zero means no time limit was hit. The test stands before the one for Error, so a
    // tool that did not answer gets the words for the waiting time even if Error is set too.
    if (r.NoAnswerAfter.count() > 0) {
        return {QStringLiteral("⚠"), QString::fromStdString(noAnswerText(r.NoAnswerAfter)), true};
    }
    if (!r.Error.empty()) return {QStringLiteral("⚠"), QString::fromStdString(r.Error), true};
    if (!r.Version.empty()) return {QStringLiteral("✓"), QString::fromStdString(r.Version), false};
    // Found, answered, no error, but no version text: still a good row without a button.
    return {QStringLiteral("✓"), QStringLiteral("gefunden"), false};
}

}  // namespace

// Maps an ended installation to one text. Installed, AlreadyInstalled and RestartRequired put the
// tool's name in front, as in "git: installiert"; Cancelled, Busy, InUse and WinGetMissing do not
// name the tool. result.output is used only by the last line.
QString installOutcomeText(const std::string& tool, const installer::InstallResult& result) {
    using installer::Outcome;
    const QString name = QString::fromStdString(tool);
    switch (result.outcome) {
        case Outcome::Installed:
            return name + QStringLiteral(": installiert");
        case Outcome::AlreadyInstalled:
            return name + QStringLiteral(": bereits installiert");
        case Outcome::RestartRequired:
            return name + QStringLiteral(": installiert, Neustart erforderlich");
        case Outcome::Cancelled:
            return QStringLiteral("Installation abgebrochen.");
        case Outcome::Busy:
            return QStringLiteral(
                "Es läuft bereits eine andere Installation. Bitte warten und erneut versuchen.");
        case Outcome::InUse:
            return QStringLiteral(
                "Ein Programm oder eine Datei wird gerade verwendet. Bitte schließen und erneut "
                "versuchen.");
        case Outcome::WinGetMissing:
            return QStringLiteral(
                "winget ist nicht verfügbar. Bitte \"App-Installer\" aus dem Microsoft Store "
                "installieren.");
        case Outcome::UnknownTool:
            return QStringLiteral("kein bekanntes Installationspaket für ") +
                   QString::fromStdString(installer::quoted(tool));
        case Outcome::Failed:
            // Leaves the switch, so that Failed and a value outside the enum share the text below.
            break;
    }
    return QStringLiteral("Installation fehlgeschlagen: ") + QString::fromStdString(result.output);
}

namespace {

// Only Idle enables the button, so a tool that waits or runs cannot be queued again from its row.
// Each case sets both text and enabled flag, because one button passes through the states in turn
// and must not keep anything from the previous one.
void showQueueState(QPushButton* install, model::InstallQueue::State state) {
    switch (state) {
        case model::InstallQueue::State::Waiting:
            install->setText(QStringLiteral("Wartet…"));
            install->setEnabled(false);
            break;
        case model::InstallQueue::State::Running:
            install->setText(QStringLiteral("Installiere…"));
            install->setEnabled(false);
            break;
        case model::InstallQueue::State::Idle:
            install->setText(QStringLiteral("Installieren"));
            install->setEnabled(true);
            break;
    }
}

}  // namespace

namespace {

// Outside Windows the user installs: "Installieren" shows the package manager's command with
// "Befehl kopieren", or opens the help page where the platform is not known.
void offerAdvice(QHBoxLayout* layout, QLabel* status, const std::string& tool,
                 const Services& services) {
    auto* install = new QPushButton(QStringLiteral("Installieren"));
    install->setObjectName(QStringLiteral("installButton"));
    // The caption is the same in each row; the description tells a screen reader which tool the
    // button belongs to.
    install->setAccessibleDescription(QString::fromStdString(tool));
    layout->addWidget(install);
    const QString command =
        QString::fromStdString(installer::installCommand(tool, services.packageManager));
    // No command to show: the button opens the help page instead, and no copy button is made.
    if (command.isEmpty()) {
        // status is the context object, so the connection ends with the label. open and url are
        // copied into the lambda, which therefore does not depend on the services reference after
        // this function returns.
        QObject::connect(install, &QPushButton::clicked, status,
                         [status, open = services.open, url = services.helpToolsURL()] {
                             open(url);
                             status->setText(QStringLiteral(
                                 "Installationsanleitung auf der Hilfeseite geöffnet."));
                         });
        return;
    }
    auto* copy = new QPushButton(QStringLiteral("Befehl kopieren"));
    copy->setObjectName(QStringLiteral("copyCommandButton"));
    copy->setAccessibleDescription(QString::fromStdString(tool));
    // Hidden explicitly, so it stays hidden when the row is shown. The click on "Installieren"
    // swaps the two buttons, and from then on this one takes its place.
    copy->hide();
    layout->addWidget(copy);
    const QString advice = QStringLiteral("Im Terminal ausführen: ") + command;
    QObject::connect(install, &QPushButton::clicked, status, [status, install, copy, advice] {
        status->setText(advice);
        install->hide();
        copy->show();
    });
    QObject::connect(copy, &QPushButton::clicked, status, [status, command, advice] {
        // The clipboard gets the bare command, ready to paste; the words "Im Terminal ausführen: "
        // go only into the label.
        QGuiApplication::clipboard()->setText(command);
        status->setText(QStringLiteral("Kopiert. ") + advice);
    });
}

}  // namespace

// Builds the three labels, then chooses between two kinds of button for an installable tool. A
// null services counts like winget and leads to the queue. queue is dereferenced only on that
// path, so it must not be null there. The row comes back without a parent; the caller has to put
// it into a layout or otherwise own it.
QWidget* resultRow(const systemcheck::Result& result, model::InstallQueue* queue,
                   const Services* services) {
    const RowLook look = lookOf(result);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("toolRow"));

    auto* symbol = new QLabel(look.symbol);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setTextFormat(Qt::PlainText);
    auto* name = new QLabel(QString::fromStdString(result.Tool.Name));
    name->setObjectName(QStringLiteral("toolName"));
    name->setTextFormat(Qt::PlainText);
    // Must come before the measuring below, because fontMetrics() uses the label's current font
    // and bold text is usually wider.
    setBold(name);
    // One column for the names, as wide as the widest, so the statuses of all rows line up.
    int widest = 0;
    // Measures the whole tool table and not just this row's name, so each row arrives at the same
    // width without knowing the others.
    for (const systemcheck::ToolRow& tool : systemcheck::ToolTable()) {
        widest = std::max(widest,
                          name->fontMetrics().horizontalAdvance(QString::fromStdString(tool.Name)));
    }
    // The 16 extra pixels keep a gap after the longest name: a widest name of 90 gives a column of
    // at least 106.
    name->setMinimumWidth(widest + 16);
    auto* status = new QLabel(look.text);
    status->setObjectName(QStringLiteral("toolStatus"));
    // Version and error texts may contain characters such as "<"; as plain text they appear as
    // they stand instead of being read as markup.
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QHBoxLayout(row);
    layout->addWidget(symbol);
    layout->addWidget(name);
    // The stretch gives the spare width to the status, which leaves a button at the right edge.
    layout->addWidget(status, 1);

    if (look.installable && services &&
        services->packageManager != installer::PackageManager::WinGet) {
        offerAdvice(layout, status, result.Tool.Name, *services);
    } else if (look.installable) {
        auto* install = new QPushButton;
        install->setObjectName(QStringLiteral("installButton"));
        install->setAccessibleDescription(QString::fromStdString(result.Tool.Name));
        layout->addWidget(install);
        // Copies for the lambdas, since result is a reference that need not live until a click.
        const std::string tool = result.Tool.Name;
        const QString toolName = QString::fromStdString(tool);
        // A rebuilt list shows an installation that is still waiting or running.
        showQueueState(install, queue->state(tool));
        // row is the context object of all three connections. Qt drops them when the row is
        // destroyed, so a later signal of the longer-lived queue cannot reach a deleted button or
        // label.
        QObject::connect(install, &QPushButton::clicked, row,
                         [queue, tool] { queue->enqueue(tool); });
        QObject::connect(queue, &model::InstallQueue::stateChanged, row,
                         [queue, install, tool, toolName](const QString& changed) {
                             // Each row hears the changes of all tools and picks out its own by
                             // name.
                             if (changed == toolName) showQueueState(install, queue->state(tool));
                         });
        QObject::connect(
            queue, &model::InstallQueue::finished, row,
            [status, tool, toolName](const QString& ended, const installer::InstallResult& r) {
                // A success rebuilds the list; a failure is told here.
                if (ended == toolName && !r.succeeded())
                    status->setText(installOutcomeText(tool, r));
            });
    }
    return row;
}

// Takes the standard time limit and, through the default argument, the application's queue.
QWidget* newSystemCheckTab(const Services& services) {
    return newSystemCheckTab(services, systemcheck::kVersionQueryLimit);
}

// Wires the tab in an order that matters: the signals of check are connected before the first run
// is scheduled, so its start and end both reach the list.
QWidget* newSystemCheckTab(const Services& services, std::chrono::milliseconds queryLimit,
                           model::InstallQueue* queue) {
    if (!queue) queue = model::InstallQueue::instance();
    auto* tab = new QWidget;

    const auto [scroll, layoutOfList] = newScrollList();
    // The lambdas below capture this plain pointer; C++17 does not allow capturing a structured
    // binding.
    QVBoxLayout* listLayout = layoutOfList;
    QWidget* list = listLayout->parentWidget();

    auto* recheck = new QPushButton(QStringLiteral("Erneut prüfen"));
    recheck->setObjectName(QStringLiteral("recheckButton"));

    // The model's check runs in a worker so the window never waits for a tool; the list shows
    // its newest results.
    model::ToolCheck* check = model::ToolCheck::instance();
    // Removes the old rows and locks the button, so it cannot ask for another run meanwhile; the
    // handler of finished unlocks it.
    auto showWaiting = [listLayout, recheck] {
        clearWidgets(listLayout);
        auto* waiting = new QLabel(QStringLiteral("Prüfe Werkzeuge…"));
        waiting->setObjectName(QStringLiteral("checkingLabel"));
        listLayout->insertWidget(0, waiting);
        recheck->setEnabled(false);
    };
    QObject::connect(check, &model::ToolCheck::started, list, showWaiting);
    // services is captured by value, because this runs long after the caller's reference may be
    // gone. resultRow needs the pointer to this copy only while it builds the row.
    QObject::connect(check, &model::ToolCheck::finished, list,
                     [check, listLayout, recheck, queue, services] {
                         clearWidgets(listLayout);
                         int at = 0;
                         for (const auto& r : check->results())
                             listLayout->insertWidget(at++, resultRow(r, queue, &services));
                         recheck->setEnabled(true);
                     });
    auto runChecks = [check, queryLimit] { check->run(queryLimit); };
    QObject::connect(recheck, &QPushButton::clicked, tab, runChecks);

    // The outcome of a successful installation stays here, above the check it starts.
    auto* statusLine = new QLabel;
    statusLine->setObjectName(QStringLiteral("systemCheckStatus"));
    statusLine->setTextFormat(Qt::PlainText);
    statusLine->setWordWrap(true);
    QObject::connect(
        queue, &model::InstallQueue::finished, tab,
        [statusLine, runChecks](const QString& tool, const installer::InstallResult& r) {
            // Without a success no new run starts here, so the row keeps its place and the message
            // it shows.
            if (!r.succeeded()) return;
            statusLine->setText(installOutcomeText(tool.toStdString(), r));
            runChecks();
        });

    // host() leaves out scheme, port and path, so the sentence ends with the bare name.
    const QString host = QUrl(QString::fromStdString(services.apiBaseURL)).host();
    auto* helpLabel = new QLabel(
        QStringLiteral("Python, Docker, VS Code & mehr: Installationsanleitungen auf ") + host);
    helpLabel->setWordWrap(true);
    helpLabel->setTextFormat(Qt::PlainText);
    // "&&" is drawn as one "&".
    auto* help = new QPushButton(QStringLiteral("Weitere Werkzeuge && Hilfe"));
    QObject::connect(help, &QPushButton::clicked, tab,
                     [open = services.open, url = services.helpToolsURL()] { open(url); });

    QVBoxLayout* bottom = newListPage(tab, scroll);
    bottom->addWidget(statusLine);
    bottom->addWidget(recheck, 0, Qt::AlignLeft);
    bottom->addWidget(newSeparator());
    bottom->addWidget(helpLabel);
    bottom->addWidget(help, 0, Qt::AlignLeft);

    // Called directly because started comes only with the first run, which waits for the first
    // frame. Until then the tab shows the waiting text and the button is locked.
    showWaiting();
    // A process per tool would compete with the window's first frame on a small machine.
    afterFirstFrame(list, runChecks);
    return tab;
}

}  // namespace ui
