#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include "applog/applog.h"
#include "model/toolcheck.h"
#include "ui/diagnosis.h"
#include "ui/systemchecktab.h"
#include "ui/tabs.h"
#include "uitest.h"

namespace {

systemcheck::Result result(const std::string& name, bool found, const std::string& version) {
    systemcheck::Result r;
    r.Tool.Name = name;
    r.Found = found;
    r.Version = version;
    return r;
}

class SupportHelpTest : public uitest::ScreenTest {
  protected:
    void TearDown() override {
        applog::stop();
        model::ToolCheck::instance()->setResults({});
        ScreenTest::TearDown();
    }
    QWidget* add(QWidget* w) {
        window->layout()->addWidget(w);
        window->show();
        return w;
    }
};

// The diagnosis carries what support asks first, the system check's last results and the log's
// end, and no secret from the log.
TEST_F(SupportHelpTest, DiagnosisIsCopiedWithoutSecrets) {
    applog::start(path("logs"));
    applog::error("sync failed: fatal: https://mia:geheim-pw@git.example/r.git not found");
    model::ToolCheck::instance()->setResults(
        {result("Git", true, "git version 2.39.5"), result("Codex", false, "")});
    prefs->setValue("root_dir", path("projekte"));
    QWidget* tab = add(ui::newSettingsTab(prefs.get(), window.get(), services));

    QGuiApplication::clipboard()->clear();
    uitest::button(tab, "Diagnose kopieren")->click();
    QTRY_COMPARE(uitest::label(tab, "settingsStatus")->text(), QString("Kopiert."));
    const QString text = QGuiApplication::clipboard()->text();
    for (const char* part :
         {"tidewillow 1.0.0", "System: ", "Qt: ", "git: git version 2.39.5",
          "  Git: git version 2.39.5", "  Codex: not found", "MiB free",
          "sync failed: fatal: https://[redacted]@git.example/r.git not found"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains("geheim-pw"));
    EXPECT_TRUE(uitest::button(tab, "Diagnose kopieren")->isEnabled());
}

TEST_F(SupportHelpTest, LogFolderIsOpened) {
    applog::start(path("logs"));
    QWidget* tab = add(ui::newSettingsTab(prefs.get(), window.get(), services));
    uitest::button(tab, "Protokoll öffnen")->click();
    EXPECT_EQ(openedTargets(),
              std::vector<std::string>{QDir::toNativeSeparators(path("logs")).toStdString()});
}

// Outside Windows "Installieren" shows the package manager's command, never winget or the store.
TEST_F(SupportHelpTest, InstallShowsThePlatformCommand) {
    services.packageManager = installer::PackageManager::Apt;
    model::InstallQueue queue;
    QWidget* row = add(ui::resultRow(result("PHP", false, ""), &queue, &services));
    uitest::button(row, "Installieren")->click();
    QLabel* status = uitest::label(row, "toolStatus");
    EXPECT_EQ(status->text(), "Im Terminal ausführen: sudo apt install php-cli");
    EXPECT_EQ(queue.state("PHP"), model::InstallQueue::State::Idle);  // winget is never asked

    uitest::button(row, "Befehl kopieren")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "sudo apt install php-cli");
    EXPECT_EQ(status->text(), "Kopiert. Im Terminal ausführen: sudo apt install php-cli");
    EXPECT_FALSE(status->text().contains("Store"));
}

TEST_F(SupportHelpTest, UnknownDistributionGetsTheHelpPage) {
    services.packageManager = installer::PackageManager::Unknown;
    model::InstallQueue queue;
    QWidget* row = add(ui::resultRow(result("Git", false, ""), &queue, &services));
    uitest::button(row, "Installieren")->click();
    EXPECT_EQ(openedTargets(), std::vector<std::string>{services.helpToolsURL()});
    EXPECT_EQ(uitest::button(row, "Befehl kopieren"), nullptr);
}

}  // namespace
