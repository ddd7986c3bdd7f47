#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "base/worker.h"
#include "installer/installer.h"
#include "systemcheck/systemcheck.h"
#include "ui/firstframe.h"
#include "ui/layouthelpers.h"
#include "ui/systemchecktab.h"
#include "ui/tabs.h"

namespace ui {

namespace {

struct RowLook {
    QString symbol;
    QString text;
    bool installable;
};

// First matching test wins.
RowLook lookOf(const systemcheck::Result& r) {
    if (!r.Found) return {QStringLiteral("✗"), QStringLiteral("nicht gefunden"), true};
    if (!r.Error.empty()) return {QStringLiteral("⚠"), QString::fromStdString(r.Error), true};
    if (!r.Version.empty()) return {QStringLiteral("✓"), QString::fromStdString(r.Version), false};
    return {QStringLiteral("✓"), QStringLiteral("gefunden"), false};
}

}  // namespace

QWidget* resultRow(const systemcheck::Result& result, std::function<void()> onInstalled) {
    const RowLook look = lookOf(result);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("toolRow"));

    auto* symbol = new QLabel(look.symbol);
    symbol->setObjectName(QStringLiteral("symbol"));
    auto* name = new QLabel(QString::fromStdString(result.Tool.Name));
    name->setObjectName(QStringLiteral("toolName"));
    setBold(name);
    // One column for the names, so the statuses of all rows line up.
    name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QStringLiteral("Composer")) + 16);
    auto* status = new QLabel(look.text);
    status->setObjectName(QStringLiteral("toolStatus"));
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QHBoxLayout(row);
    layout->addWidget(symbol);
    layout->addWidget(name);
    layout->addWidget(status, 1);

    if (look.installable) {
        auto* install = new QPushButton(QStringLiteral("Installieren"));
        install->setObjectName(QStringLiteral("installButton"));
        install->setAccessibleDescription(QString::fromStdString(result.Tool.Name));
        layout->addWidget(install);
        const std::string toolName = result.Tool.Name;
        QObject::connect(install, &QPushButton::clicked, row,
                         [install, status, toolName, onInstalled, post = base::UiPost(row)] {
                             install->setEnabled(false);
                             install->setText(QStringLiteral("Installiere…"));
                             base::startWorker([toolName, install, status, onInstalled, post] {
                                 const base::Context ctx = base::Context::withTimeout(
                                     base::appContext(), std::chrono::seconds(300));
                                 base::Error err = installer::Install(ctx, toolName);
                                 post([err, install, status, onInstalled] {
                                     if (!err) {
                                         onInstalled();
                                         return;
                                     }
                                     status->setText(QString::fromStdString(err.message()));
                                     install->setText(QStringLiteral("Installieren"));
                                     install->setEnabled(true);
                                 });
                             });
                         });
    }
    return row;
}

QWidget* newSystemCheckTab(const Services& services) {
    return newSystemCheckTab(services, systemcheck::kVersionQueryLimit);
}

QWidget* newSystemCheckTab(const Services& services, std::chrono::milliseconds queryLimit) {
    auto* tab = new QWidget;

    const auto [scroll, layoutOfList] = newScrollList();
    QVBoxLayout* listLayout = layoutOfList;
    QWidget* list = listLayout->parentWidget();

    auto* recheck = new QPushButton(QStringLiteral("Erneut prüfen"));
    recheck->setObjectName(QStringLiteral("recheckButton"));

    // The check runs in a worker so the window never waits for a tool; when checks overlap,
    // only the newest one's result is shown.
    auto generation = std::make_shared<int>(0);
    auto runChecks = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakRun = runChecks;
    *runChecks = [list, listLayout, recheck, generation, weakRun, queryLimit] {
        const int mine = ++*generation;
        clearWidgets(listLayout);
        auto* waiting = new QLabel(QStringLiteral("Prüfe Werkzeuge…"));
        waiting->setObjectName(QStringLiteral("checkingLabel"));
        listLayout->insertWidget(0, waiting);
        recheck->setEnabled(false);
        auto check = [mine, generation, listLayout, recheck, weakRun, queryLimit,
                      post = base::UiPost(list)] {
            auto results = systemcheck::Check(queryLimit);
            post([results = std::move(results), mine, generation, listLayout, recheck, weakRun] {
                if (mine != *generation) return;
                auto run = weakRun.lock();
                if (!run) return;
                clearWidgets(listLayout);
                int at = 0;
                for (const auto& r : results) {
                    listLayout->insertWidget(at++, resultRow(r, [run] { (*run)(); }));
                }
                recheck->setEnabled(true);
            });
        };
        // Seven tool processes would compete with the window's first frame on a small machine.
        afterFirstFrame(list, [check] { base::startWorker(check); });
    };
    QObject::connect(recheck, &QPushButton::clicked, tab, [runChecks] { (*runChecks)(); });

    const QString host = QUrl(QString::fromStdString(services.apiBaseURL)).host();
    auto* helpLabel = new QLabel(
        QStringLiteral("Python, Docker, VS Code & mehr: Installationsanleitungen auf ") + host);
    helpLabel->setWordWrap(true);
    // "&&" is drawn as one "&".
    auto* help = new QPushButton(QStringLiteral("Weitere Werkzeuge && Hilfe"));
    QObject::connect(help, &QPushButton::clicked, tab,
                     [open = services.open, url = services.helpToolsURL()] { open(url); });

    auto* bottom = new QVBoxLayout;
    bottom->addWidget(newSeparator());
    bottom->addWidget(recheck, 0, Qt::AlignLeft);
    bottom->addWidget(newSeparator());
    bottom->addWidget(helpLabel);
    bottom->addWidget(help, 0, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);

    (*runChecks)();
    return tab;
}

}  // namespace ui
