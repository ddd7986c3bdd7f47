#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include "base/error.h"
#include "base/result.h"
#include "devservice/devservice.h"
#include "support/testenv.h"
#include "support/widgetfind.h"
#include "ui/services.h"

namespace e2e {

// Long enough for git over the demo service's HTTP bridge on a busy machine.
inline constexpr int kWaitMs = 60000;

using testenv::button;
using testenv::drawnText;
using testenv::label;
// Types key by key, as a person does; umlauts included.
void typeText(QWidget* w, const QString& text);
// Runs git in `workDir` (bounded in time): its standard output, or an error with git's message.
base::Result<std::string> runGit(const QStringList& args, const QString& workDir = {});

// The app's real window against the demo service running in this process: a temporary home
// with a git identity, the service's own data folder, preferences of their own, and the
// outside actions recorded instead of a browser or a folder dialog.
class DemoStage {
  public:
    DemoStage();
    ~DemoStage();
    DemoStage(const DemoStage&) = delete;
    DemoStage& operator=(const DemoStage&) = delete;

    // Points HOME and git's configuration at the temporary home, starts the service (on
    // preferredPort when it is free, else on any free port) and clears the stored token.
    // Refuses outside the private test keyring.
    base::Error start(int preferredPort = 0);

    // Builds and shows the window as main() does.
    void openWindow();
    // Closes it and waits for the work it started, like quitting the app.
    void closeWindow();
    QWidget* window() const { return window_.get(); }

    devservice::DevService& service() { return *service_; }
    QString home() const;
    QString rootDir() const;
    // What the screens handed to the system's default handler, in order.
    std::vector<std::string> openedTargets() const;
    std::string serviceLog() const;

    // Steps as a person takes them; each waits for its outcome and, when that does not come,
    // says what the screen showed instead.
    base::Error showTab(const QString& title);
    // Presses "Im Browser anmelden" and confirms on the verification page the app opened.
    base::Error signIn();
    // The two halves of signIn: pressing the button until the code is shown while the app
    // waits, then confirming in the "browser" until the account is shown.
    base::Error beginSignIn();
    base::Error confirmSignIn();
    // Presses "Aktualisieren" on "Projekte" and waits for the list.
    base::Error reloadProjects();
    QWidget* projectRow(const QString& projectName) const;
    base::Error cloneProject(const QString& projectName);
    // The status line and the state line of a project's row.
    QString rowStatus(const QString& projectName) const;
    QString rowState(const QString& projectName) const;

  private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<testenv::ScopedEnv>> env_;
    std::unique_ptr<devservice::DevService> service_;
    std::unique_ptr<QSettings> prefs_;
    ui::Services services_;
    std::unique_ptr<QWidget> window_;

    mutable std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> opened_ =
        std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::string> log_ = std::make_shared<std::string>();
};

}  // namespace e2e
