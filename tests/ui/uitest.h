#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include "model/projectlist.h"
#include "model/session.h"
#include "support/httpserver.h"
#include "support/testenv.h"
#include "support/widgetfind.h"
#include "ui/services.h"

namespace uitest {

// The visible buttons under w, in layout order of creation.
std::vector<QPushButton*> visibleButtons(QWidget* w);
QStringList texts(const std::vector<QPushButton*>& buttons);
using testenv::button;
using testenv::drawnText;
using testenv::label;

// Widgets with a loopback service, isolated preferences, a private keyring (tests that store a
// token skip without one), and recorded outside actions.
class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Skips the test unless the private test keyring is there.
    bool needKeyring();

    // The application's state, as the window makes it, owned by the test's window. The session
    // reads the stored token as soon as it is started.
    model::Session* session = nullptr;
    model::ProjectList* projects = nullptr;
    void makeModel(bool start = true);

    testsupport::HttpServer server;
    QTemporaryDir dir;
    std::unique_ptr<QSettings> prefs;
    ui::Services services;
    std::unique_ptr<QWidget> window;

    // What the screens handed to `open`, and whether it fails.
    std::shared_ptr<std::mutex> openedMutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<bool> openFails = std::make_shared<bool>(false);
    // What the folder dialog answers.
    std::shared_ptr<QString> chosenFolder = std::make_shared<QString>();

    std::vector<std::string> openedTargets();
    // Makes the model and shows the Projects tab in the window; the tab.
    QWidget* showProjectsTab();
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Real git for the tests that need it. git runs in cwd; the test fails when it does, unless
    // mayFail (a rebase stopping at its conflict).
    std::string git(const QStringList& args, const QString& cwd = {}, bool mayFail = false);
    static void writeFile(const QString& file, const QByteArray& content);
    // HOME becomes a folder of the test's own, whose .gitconfig gives commits an author and
    // "main" as the first branch, followed by `extraConfig`.
    void useTestHome(const QByteArray& extraConfig = {});
    // A bare repository at `bare` with one commit (README.md "Hallo\n"), pushed as `refs`.
    void seedRemote(const QString& bare, const QStringList& refs);
    std::unique_ptr<testenv::ScopedEnv> home;
};

}  // namespace uitest
