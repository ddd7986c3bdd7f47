#include "ui/root.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "model/projectlist.h"
#include "model/session.h"
#include "session/session.h"
#include "ui/tabs.h"

namespace ui {

void bindAccountLabel(QLabel* label, model::Session* session) {
    label->setTextFormat(Qt::PlainText);
    // The handle comes from the service: however long it is, it never widens the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    QObject::connect(session, &model::Session::accountChanged, label, [label, session] {
        const auto& account = session->account();
        label->setText(account ? QStringLiteral("Angemeldet als ") +
                                     QString::fromStdString(account->Handle)
                               : QString());
    });
}

QWidget* NewRootContent(QSettings* prefs, QWidget* window, const Services& services) {
    auto* root = new QWidget;
    // The application's state lives beside the widgets and outlives every row and tab content.
    auto* session = new model::Session(services.apiBaseURL, services.open, root);
    session->setObjectName(QStringLiteral("session"));
    auto* projects = new model::ProjectList(session, prefs, root);
    projects->setObjectName(QStringLiteral("projects"));

    auto [header, accountLabel] = newHeader();
    bindAccountLabel(accountLabel, session);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setDocumentMode(true);
    tabs->addTab(newStartTab(session), QStringLiteral("Start"));
    tabs->addTab(newProjectsTab(projects, prefs, window, services), QStringLiteral("Projekte"));
    tabs->addTab(newSettingsTab(prefs, window, services, [projects] { projects->reload(); }),
                 QStringLiteral("Einstellungen"));
    tabs->addTab(newSystemCheckTab(services), QStringLiteral("Systemprüfung"));
    tabs->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(root);
    layout->addWidget(header);
    layout->addWidget(tabs, 1);

    // Read in a worker: the window is shown before the credential store answers.
    session->start(session::UiCallLimit);
    return root;
}

}  // namespace ui
