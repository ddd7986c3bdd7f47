#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "model/projectlist.h"
#include "ui/cliptext.h"
#include "ui/commitdialog.h"
#include "ui/conflictdialog.h"
#include "ui/identitydialog.h"
#include "ui/layouthelpers.h"
#include "ui/projectrow.h"
#include "ui/tabs.h"

namespace ui {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Rows are built and removed this many at a time, each batch in its own turn of the event loop,
// so a long list never holds up the window.
constexpr int kRowsPerTurn = 50;

QString listStatusText(const model::ListStatus& s) {
    using Kind = model::ListStatus::Kind;
    switch (s.kind) {
        case Kind::SignInFirst:
            return QStringLiteral("Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.");
        case Kind::Loading:
            return QStringLiteral("Lade Projekte…");
        case Kind::LoadFailed:
            return QStringLiteral("Projekte konnten nicht geladen werden: ") +
                   text(s.error.message());
        case Kind::Empty:
            return QStringLiteral("Noch keine Projekte. Lege eines auf der tidewillow-Website an.");
        case Kind::Loaded: {
            QString line = QStringLiteral("%1 Projekt(e).").arg(s.count);
            if (s.accountError) {
                line +=
                    QStringLiteral(" Hinweis: GitLab-Zugangsdaten konnten nicht geladen werden (") +
                    text(s.accountError.message()) +
                    QStringLiteral("), Klonen/Synchronisieren könnten nach Zugangsdaten fragen.");
            }
            return line;
        }
    }
    return {};
}

// The rows of the list, kept in step with the model.
class RowsView : public QObject {
  public:
    RowsView(QWidget* tab, model::ProjectList* list, QVBoxLayout* rows, QLabel* more,
             QSettings* prefs, const Services& services)
        : QObject(tab), list_(list), rows_(rows), more_(more), prefs_(prefs), services_(services) {
        connect(list, &QAbstractItemModel::modelReset, this, &RowsView::rebuild);
        connect(list, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    for (int i = from.row(); i <= to.row(); ++i) renderRow(i);
                });
        connect(list, &model::ProjectList::toolsChanged, this, [this] {
            for (int i = 0; i < static_cast<int>(widgets_.size()); ++i) renderRow(i);
        });
        rebuild();
    }

  private:
    void renderRow(int i) {
        if (i < 0 || i >= static_cast<int>(widgets_.size()) || !widgets_[static_cast<size_t>(i)])
            return;
        if (const model::ProjectRecord* r = list_->at(i)) {
            widgets_[static_cast<size_t>(i)]->render(*r, list_->tools());
        }
    }

    void rebuild() {
        ++generation_;
        // The old rows leave at once (hidden, then deleted a batch at a time); a visible list
        // would lay itself out again for every row taken away.
        QWidget* listWidget = rows_->parentWidget();
        const bool wasVisible = listWidget->isVisible();
        if (wasVisible && widgets_.size() > 1) listWidget->hide();
        for (ProjectRow* w : widgets_) {
            if (!w) continue;
            w->hide();
            rows_->removeWidget(w);
            retired_.push_back(w);
        }
        if (wasVisible && widgets_.size() > 1) listWidget->show();
        widgets_.assign(static_cast<size_t>(list_->rowCount()), nullptr);
        const int notShown = list_->status().notShown;
        more_->setVisible(notShown > 0 && list_->rowCount() > 0);
        more_->setText(moreProjectsLine(notShown));
        buildFrom(0, generation_);
        scheduleRetire();
    }

    void buildFrom(int start, int generation) {
        if (generation != generation_) return;
        QWidget* listWidget = rows_->parentWidget();
        const int end = std::min(start + kRowsPerTurn, static_cast<int>(widgets_.size()));
        // A visible list lays itself out again for every row added; a hidden one once.
        const bool wasVisible = listWidget->isVisible();
        if (end - start > 1 && wasVisible) listWidget->hide();
        for (int i = start; i < end; ++i) {
            const model::ProjectRecord* r = list_->at(i);
            auto* row = new ProjectRow(list_, prefs_, services_, *r);
            row->render(*r, list_->tools());
            rows_->insertWidget(i, row);
            widgets_[static_cast<size_t>(i)] = row;
        }
        if (end - start > 1 && wasVisible) listWidget->show();
        if (end < static_cast<int>(widgets_.size())) {
            QTimer::singleShot(0, this, [this, end, generation] { buildFrom(end, generation); });
        }
    }

    void scheduleRetire() {
        if (retired_.empty() || retiring_) return;
        retiring_ = true;
        QTimer::singleShot(0, this, [this] {
            retiring_ = false;
            for (int n = 0; n < kRowsPerTurn && !retired_.empty(); ++n) {
                delete retired_.back();
                retired_.pop_back();
            }
            scheduleRetire();
        });
    }

    model::ProjectList* list_;
    QVBoxLayout* rows_;
    QLabel* more_;
    QSettings* prefs_;
    Services services_;
    std::vector<ProjectRow*> widgets_;
    std::vector<QPointer<ProjectRow>> retired_;
    bool retiring_ = false;
    int generation_ = 0;
};

}  // namespace

QWidget* newProjectsTab(model::ProjectList* list, QSettings* prefs, QWidget* window,
                        const Services& services) {
    auto* tab = new QWidget;

    const auto [scroll, rowsLayout] = newScrollList();
    auto* more = new QLabel;
    more->setObjectName(QStringLiteral("moreProjects"));
    more->hide();
    rowsLayout->insertWidget(0, more);

    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("projectsStatus"));
    status->setWordWrap(true);
    status->setTextFormat(Qt::PlainText);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* reload = new QPushButton(QStringLiteral("Aktualisieren"));
    reload->setObjectName(QStringLiteral("reloadButton"));

    auto showStatus = [status, list] { status->setText(listStatusText(list->status())); };
    QObject::connect(list, &model::ProjectList::statusChanged, tab, showStatus);
    showStatus();
    QObject::connect(reload, &QPushButton::clicked, list, &model::ProjectList::reload);

    new RowsView(tab, list, rowsLayout, more, prefs, services);

    // The questions of a synchronisation belong to the window: the row that asked may be
    // replaced before the user answers, the answer still reaches its project.
    QObject::connect(
        list, &model::ProjectList::commitMessageNeeded, tab, [list, window](const QString& key) {
            askCommitMessage(window, [list = QPointer<model::ProjectList>(list), key](
                                         const QString& message, bool confirmed) {
                if (list) {
                    list->provideCommitMessage(key.toStdString(), message.toStdString(), confirmed);
                }
            });
        });
    QObject::connect(list, &model::ProjectList::identityNeeded, tab,
                     [list, window](const QString& key, const QString& suggestedName) {
                         askIdentity(
                             window, suggestedName,
                             [list = QPointer<model::ProjectList>(list), key](
                                 const QString& name, const QString& email, bool confirmed) {
                                 if (list) {
                                     list->provideIdentity(key.toStdString(), name.toStdString(),
                                                           email.toStdString(), confirmed);
                                 }
                             });
                     });

    QObject::connect(list, &model::ProjectList::conflictAssistantRequested, tab,
                     [list, window, prefs, services](const QString& key) {
                         openConflictDialog(window, list, prefs, key.toStdString(), services);
                     });

    auto* bottom = new QVBoxLayout;
    bottom->addWidget(newSeparator());
    bottom->addWidget(status);
    bottom->addWidget(reload, 0, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);
    return tab;
}

}  // namespace ui
