#include "ui/root.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/tabs.h"

namespace ui {

QWidget* NewRootContent(QSettings* prefs, QWidget* window, const Services& services) {
    auto* root = new QWidget;
    auto [header, accountLabel] = newHeader();

    // The header comes first: the Start tab writes into its account label.
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setDocumentMode(true);
    tabs->addTab(newStartTab(accountLabel, services), QStringLiteral("Start"));
    tabs->addTab(newProjectsTab(prefs, window, services), QStringLiteral("Projekte"));
    tabs->addTab(newSettingsTab(prefs, window, services), QStringLiteral("Einstellungen"));
    tabs->addTab(newSystemCheckTab(services), QStringLiteral("Systemprüfung"));
    tabs->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(root);
    layout->addWidget(header);
    layout->addWidget(tabs, 1);
    return root;
}

}  // namespace ui
