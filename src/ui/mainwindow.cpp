#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "config/config.h"
#include "model/projectlist.h"
#include "ui/root.h"

namespace ui {

namespace {

// Closing while git writes in a project: the jobs are told to end and the window stays open
// until the running step has finished, then closes by itself. A transfer ends at once.
class CloseWhenGitIsDone : public QObject {
  public:
    CloseWhenGitIsDone(QWidget* window, model::ProjectList* projects, QLabel* note)
        : QObject(window), window_(window), projects_(projects), note_(note) {
        connect(projects_, &model::ProjectList::allJobsEnded, this, [this] {
            if (waiting_) window_->close();
        });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Close || !projects_) return false;
        if (!projects_->endAllJobs()) return false;
        waiting_ = true;
        note_->show();
        event->ignore();
        return true;
    }

  private:
    QWidget* window_;
    QPointer<model::ProjectList> projects_;
    QLabel* note_;
    bool waiting_ = false;
};

}  // namespace

std::unique_ptr<QWidget> NewMainWindow(QSettings* prefs, const Services& services) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("tidewillow"));
    window->resize(760, 520);

    // Created before any tab reads it; a failure is only logged, the configured path stays.
    if (base::Error err = config::EnsureRootDir(config::RootDir(*prefs))) {
        qCritical("Stammverzeichnis konnte nicht angelegt werden: %s", err.message().c_str());
    }

    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(NewRootContent(prefs, window.get(), services));
    auto* note = new QLabel(QStringLiteral("Warte, bis Git fertig ist…"));
    note->setObjectName(QStringLiteral("closeNote"));
    note->setTextFormat(Qt::PlainText);
    note->hide();
    layout->addWidget(note);
    if (auto* projects = window->findChild<model::ProjectList*>()) {
        closeWhenGitIsDone(window.get(), projects, note);
    }
    return window;
}

void closeWhenGitIsDone(QWidget* window, model::ProjectList* projects, QLabel* note) {
    window->installEventFilter(new CloseWhenGitIsDone(window, projects, note));
}

}  // namespace ui
