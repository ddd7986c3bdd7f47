#pragma once

#include <string>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QWidget>

#include "model/projectlist.h"
#include "ui/services.h"

namespace ui {

// One project as the user sees it: name, repository address, the actions that fit its state, a
// progress bar with "Abbrechen" while git transfers, and a status line. It only shows its record
// and sends requests to the project list; the work itself belongs to the list, so a row can be
// replaced at any time. A reload that keeps the project keeps the row and renders it anew.
class ProjectRow : public QWidget {
  public:
    ProjectRow(model::ProjectList* list, QSettings* prefs, const Services& services,
               const model::ProjectRecord& record);

    // Shows the record's current state; tools: what was found on the search path.
    void render(const model::ProjectRecord& record, const model::ToolPaths& tools);

  private:
    void open(model::Launch what);

    model::ProjectList* list_;
    QSettings* prefs_;
    Services services_;
    std::string key_;
    std::string folder_;
    model::ToolPaths tools_;

    QLabel* name_;
    QLabel* url_;
    QLabel* status_;
    QLabel* gitState_;
    QPushButton* resolve_;
    QPushButton* takeBack_ = nullptr;
    QPushButton* uploadAnyway_ = nullptr;
    QPushButton* removeLock_;
    QProgressBar* progress_;
    QPushButton* clone_;
    QPushButton* openFolder_;
    QPushButton* sync_;
    QPushButton* cancel_;
    QPushButton* terminal_;
    QPushButton* codex_;
    QPushButton* claude_;
};

// The row's status text for a record (German).
QString statusText(const model::ProjectRecord& record, const model::ToolPaths& tools);

// "Codex konnte nicht gestartet werden: …" and the like: a terminal or folder that did not open.
QString launchFailureText(model::Launch what, const std::string& message);

// Where the working copy stands, for the row's state line (German); empty when unknown. now:
// the list's time, against which an online state no longer fresh says its age.
QString stateText(const model::ProjectRecord& record, model::Clock::time_point now);

// True when the path can be queried and is a directory (links followed).
bool dirExists(const QString& path);

}  // namespace ui
