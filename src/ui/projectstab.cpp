#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/worker.h"
#include "session/session.h"
#include "tidewillowapi/client.h"
#include "ui/layouthelpers.h"
#include "ui/projectrow.h"
#include "ui/tabs.h"

namespace ui {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

const QString kSignInFirst =
    QStringLiteral("Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.");

struct Loaded {
    std::vector<tidewillowapi::Project> projects;
    base::Error listError;
    base::Error accountError;
    gitclone::Credentials credentials;
};

}  // namespace

QWidget* newProjectsTab(QSettings* prefs, QWidget* window, const Services& services) {
    auto* tab = new QWidget;

    const auto [scroll, rowsLayout] = newScrollList();
    QVBoxLayout* rows = rowsLayout;

    auto* status = new QLabel(kSignInFirst);
    status->setObjectName(QStringLiteral("projectsStatus"));
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* reload = new QPushButton(QStringLiteral("Aktualisieren"));
    reload->setObjectName(QStringLiteral("reloadButton"));

    const base::UiPost post(tab);
    auto reloadProjects = [=] {
        const auto stored = session::LoadToken(session::UiCallLimit);
        if (stored.error || !stored.found) {
            clearWidgets(rows);
            status->setText(kSignInFirst);
            return;
        }
        status->setText(QStringLiteral("Lade Projekte…"));
        const auto client = tidewillowapi::NewClient(services.apiBaseURL, stored.token);
        base::startWorker([=] {
            // One deadline for both requests.
            const auto ctx =
                base::Context::withTimeout(base::appContext(), std::chrono::seconds(15));
            Loaded loaded;
            auto account = client.GetAccount(ctx);
            if (account.ok()) {
                loaded.credentials = {account->GitlabUsername, account->GitlabPassword};
            } else {
                loaded.accountError = account.error();
            }
            auto projects = client.ListProjects(ctx);
            if (projects.ok()) {
                loaded.projects = std::move(projects).value();
            } else {
                loaded.listError = projects.error();
            }
            ctx.cancel();
            post([=, loaded = std::move(loaded)] {
                if (loaded.listError) {
                    status->setText(QStringLiteral("Projekte konnten nicht geladen werden: ") +
                                    text(loaded.listError.message()));
                    return;
                }
                clearWidgets(rows);
                if (loaded.projects.empty()) {
                    status->setText(QStringLiteral(
                        "Noch keine Projekte. Lege eines auf der tidewillow-Website an."));
                    return;
                }
                QString line = QStringLiteral("%1 Projekt(e).").arg(loaded.projects.size());
                if (loaded.accountError) {
                    line += QStringLiteral(
                                " Hinweis: GitLab-Zugangsdaten konnten nicht geladen werden (") +
                            text(loaded.accountError.message()) +
                            QStringLiteral(
                                "), Klonen/Synchronisieren könnten nach Zugangsdaten "
                                "fragen.");
                }
                status->setText(line);
                // Rows added to a visible list are shown one by one, each laying out the whole
                // list again (quadratic in the rows); a hidden list shows them in one pass.
                QWidget* list = rows->parentWidget();
                list->hide();
                int at = 0;
                for (const auto& project : loaded.projects) {
                    rows->insertWidget(
                        at++, newProjectRow(prefs, window, loaded.credentials, project, services));
                }
                list->show();
            });
        });
    };
    QObject::connect(reload, &QPushButton::clicked, tab, reloadProjects);

    auto* bottom = new QVBoxLayout;
    bottom->addWidget(newSeparator());
    bottom->addWidget(status);
    bottom->addWidget(reload, 0, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);

    reloadProjects();
    return tab;
}

}  // namespace ui
