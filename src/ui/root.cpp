#include "ui/root.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "model/projectlist.h"
#include "model/session.h"
#include "tidewillow_version.h"
#include "ui/firstframe.h"
#include "ui/lazytabs.h"
#include "ui/tabs.h"
#include "ui/updatenotice.h"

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
    // Between the title row and the separator, shown only when a newer version is offered.
    if (auto* box = qobject_cast<QVBoxLayout*>(header->layout())) {
        box->insertWidget(1, newUpdateNotice(prefs, services, TIDEWILLOW_VERSION));
    }

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setDocumentMode(true);
    // Only the selected page is built before the first frame; the others follow behind it.
    auto* pages = new LazyTabs(tabs);
    pages->addTab(QStringLiteral("Start"), [session] { return newStartTab(session); });
    pages->addTab(QStringLiteral("Projekte"), [projects, prefs, window, services] {
        return newProjectsTab(projects, prefs, window, services);
    });
    pages->addTab(QStringLiteral("Einstellungen"), [prefs, window, services, projects] {
        return newSettingsTab(prefs, window, services, [projects] { projects->reload(); });
    });
    pages->addTab(QStringLiteral("Systemprüfung"),
                  [services] { return newSystemCheckTab(services); });
    tabs->setCurrentIndex(0);
    pages->start();

    auto* layout = new QVBoxLayout(root);
    layout->addWidget(header);
    layout->addWidget(tabs, 1);

    // Read in a worker once the first frame is on screen: that frame shows the Start page waiting
    // for the answer either way, and loading the credential store's client beside it would slow
    // the frame down on a small machine. It is the first work after that frame (the signed-in
    // state does not wait); the rest waits until the window has settled (whenSettled).
    afterFirstFrame(root, [session] { session->start(); });
    return root;
}

}  // namespace ui
