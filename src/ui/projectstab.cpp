#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/projectlist.h"
#include "ui/cliptext.h"
#include "ui/commitdialog.h"
#include "ui/conflictdialog.h"
#include "ui/identitydialog.h"
#include "ui/layouthelpers.h"
#include "ui/projectrow.h"
#include "ui/tabs.h"
#include "ui/text.h"

namespace ui {

namespace {

// Rows are built and removed this many at a time, each batch in its own turn of the event loop,
// so a long list never holds up the window.
constexpr int kRowsPerTurn = 20;

QString listStatusText(const model::ListStatus& s) {
    using Kind = model::ListStatus::Kind;
    switch (s.kind) {
        case Kind::SignInFirst:
            return QStringLiteral("Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.");
        case Kind::Loading:
            return QStringLiteral("Lade Projekte…");
        case Kind::LoadFailed:
            return QStringLiteral("Projekte konnten nicht geladen werden: ") + errorQText(s.error);
        case Kind::Empty:
            return QStringLiteral("Noch keine Projekte. Lege eines auf der tidewillow-Website an.");
        case Kind::Loaded: {
            QString line = QStringLiteral("%1 Projekt(e).").arg(s.count);
            if (s.accountError) {
                line +=
                    QStringLiteral(" Hinweis: GitLab-Zugangsdaten konnten nicht geladen werden (") +
                    errorQText(s.accountError) +
                    QStringLiteral("), Klonen/Synchronisieren könnten nach Zugangsdaten fragen.");
            }
            return line;
        }
    }
    return {};
}

// The rows of the list, kept in step with the model. A row widget lives as long as its record
// is shown: a reload that keeps a project keeps its row (and the keyboard focus in it).
class RowsView : public QObject {
  public:
    RowsView(QWidget* tab, model::ProjectList* list, QVBoxLayout* rows, QLabel* more,
             QSettings* prefs, const Services& services)
        : QObject(tab), list_(list), rows_(rows), more_(more), prefs_(prefs), services_(services) {
        // Owned by the layout; kept right after the batches.
        reserve_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        rows_->insertItem(0, reserve_);
        connect(list, &model::ProjectList::reset, this, &RowsView::reconcile);
        connect(list, &model::ProjectList::recordChanged, this,
                [this](const QString& key) { renderRow(key.toStdString()); });
        connect(list, &model::ProjectList::statusChanged, this, &RowsView::showMore);
        connect(list, &model::ProjectList::toolsChanged, this, [this] {
            for (const auto& [key, row] : byKey_) renderRow(key);
        });
        // An online state no longer fresh says its age; that changes by the minute.
        auto* ageing = new QTimer(this);
        ageing->setInterval(std::chrono::minutes(1));
        connect(ageing, &QTimer::timeout, this, [this] {
            const model::Clock::time_point now = list_->now();
            for (const auto& [key, row] : byKey_) {
                const model::ProjectRecord* r = list_->find(key);
                if (r && model::staleMinutes(r->lastFetch, now)) renderRow(key);
            }
        });
        ageing->start();
        rebuild();
    }

  private:
    void renderRow(const std::string& key) {
        const auto it = byKey_.find(key);
        if (it == byKey_.end()) return;
        if (const model::ProjectRecord* r = list_->find(key))
            it->second->render(*r, list_->tools());
    }

    void showMore() {
        const int notShown = list_->status().notShown;
        more_->setVisible(notShown > 0 && list_->rowCount() > 0);
        more_->setText(moreProjectsLine(notShown));
    }

    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        out.reserve(static_cast<size_t>(list_->rowCount()));
        for (int i = 0; i < list_->rowCount(); ++i) out.push_back(list_->at(i)->key);
        return out;
    }

    // Rows came or went: the rows that stay keep their widgets where they are, new ones join
    // next to the row before them. Only rows that moved (or a list still being built) make the
    // list anew.
    void reconcile() {
        const std::vector<std::string> next = keys();
        std::vector<std::string> keptBefore;
        for (const auto& key : shown_) {
            if (std::find(next.begin(), next.end(), key) != next.end()) keptBefore.push_back(key);
        }
        std::vector<std::string> keptAfter;
        for (const auto& key : next) {
            if (byKey_.contains(key)) keptAfter.push_back(key);
        }
        if (building_ || keptBefore.empty() || keptBefore != keptAfter) return rebuild();

        for (auto it = byKey_.begin(); it != byKey_.end();) {
            if (std::find(next.begin(), next.end(), it->first) == next.end()) {
                ProjectRow* row = it->second;
                row->hide();
                row->parentWidget()->layout()->removeWidget(row);
                retired_.push_back(row);
                it = byKey_.erase(it);
            } else {
                ++it;
            }
        }
        ProjectRow* previous = nullptr;
        for (const auto& key : next) {
            if (auto it = byKey_.find(key); it != byKey_.end()) {
                previous = it->second;
                continue;
            }
            const model::ProjectRecord* r = list_->find(key);
            auto* row = new ProjectRow(list_, prefs_, services_, *r);
            row->render(*r, list_->tools());
            QWidget* batch = previous ? previous->parentWidget() : batches_.front();
            auto* layout = static_cast<QVBoxLayout*>(batch->layout());
            layout->insertWidget(previous ? layout->indexOf(previous) + 1 : 0, row);
            byKey_[key] = row;
            previous = row;
        }
        shown_ = next;
        showMore();
        scheduleRetire();
    }

    // Rows sit in batches of kRowsPerTurn, each batch a widget of its own in the list, filled
    // before it joins the list. Below the batches a blank reserve holds the room of the rows
    // still to come: a batch that joins takes its own height from the reserve, so the list
    // keeps its height and the rows already there are neither squeezed nor laid out again. (A
    // list that had to grow would first squeeze every row into the old height, then stretch
    // them all back: a turn that grows with the list.)
    void rebuild() {
        ++generation_;
        for (QWidget* batch : batches_) {
            batch->hide();
            rows_->removeWidget(batch);
            retired_.push_back(batch);
        }
        batches_.clear();
        byKey_.clear();
        setReserve(0);
        shown_ = keys();
        showMore();
        building_ = !shown_.empty();
        buildFrom(0, generation_);
        scheduleRetire();
    }

    void buildFrom(int start, int generation) {
        if (generation != generation_) return;
        const int count = static_cast<int>(shown_.size());
        const int end = std::min(start + kRowsPerTurn, count);
        if (start >= end) return;
        auto* batch = new QWidget;
        auto* layout = new QVBoxLayout(batch);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(rows_->spacing());
        for (int i = start; i < end; ++i) {
            const std::string& key = shown_[static_cast<size_t>(i)];
            const model::ProjectRecord* r = list_->find(key);
            auto* row = new ProjectRow(list_, prefs_, services_, *r);
            row->render(*r, list_->tools());
            layout->addWidget(row);
            byKey_[key] = row;
        }
        // Its height at the list's width (the layout keeps the figure for that width); before
        // the list has ever been laid out, at its preferred width.
        const int width = rows_->contentsRect().width();
        const int height = (width > 0 && batch->hasHeightForWidth() ? batch->heightForWidth(width)
                                                                    : batch->sizeHint().height()) +
                           rows_->spacing();
        if (start == 0) {
            // Rows differ a little in height: the reserve errs on the large side, and whatever
            // is left of it goes once the last batch is in.
            setReserve((count - end) * height * 3 / (2 * (end - start)));
        } else {
            setReserve(end < count ? std::max(0, reserve_->sizeHint().height() - height) : 0);
        }
        rows_->insertWidget(static_cast<int>(batches_.size()), batch);
        batches_.push_back(batch);
        if (end < count) {
            QTimer::singleShot(0, this, [this, end, generation] { buildFrom(end, generation); });
        } else {
            building_ = false;
        }
    }

    void setReserve(int height) {
        reserve_->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
        rows_->invalidate();
    }

    // Deleting a row costs its widgets' destructors: one batch a turn.
    void scheduleRetire() {
        if (retired_.empty() || retiring_) return;
        retiring_ = true;
        QTimer::singleShot(0, this, [this] {
            retiring_ = false;
            delete retired_.back();
            retired_.pop_back();
            scheduleRetire();
        });
    }

    model::ProjectList* list_;
    QVBoxLayout* rows_;
    QLabel* more_;
    QSettings* prefs_;
    Services services_;
    // The keys shown (or being built), in order, and the rows built so far.
    std::vector<std::string> shown_;
    std::map<std::string, ProjectRow*> byKey_;
    std::vector<QWidget*> batches_;
    QSpacerItem* reserve_;
    std::vector<QPointer<QWidget>> retired_;
    bool retiring_ = false;
    bool building_ = false;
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
            const model::ProjectRecord* record = list->find(key.toStdString());
            const auto changes = list->workingStatus(key.toStdString());
            if (!record || !changes) return;
            askCommit(window, record->folder, changes->entries,
                      [list = QPointer<model::ProjectList>(list), key](const CommitAnswer& a) {
                          if (list) list->provideCommit(key.toStdString(), a.request, a.confirmed);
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

    QVBoxLayout* bottom = newListPage(tab, scroll);
    bottom->addWidget(status);
    bottom->addWidget(reload, 0, Qt::AlignLeft);
    return tab;
}

}  // namespace ui
