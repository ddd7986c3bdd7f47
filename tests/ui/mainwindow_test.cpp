#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

#include "ui/imageview.h"
#include "ui/mainwindow.h"

namespace {

QStringList logged;
void capture(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtCriticalMsg) logged << msg;
}

class MainWindowTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QSettings prefs{QDir(dir.path()).filePath("preferences.ini"), QSettings::IniFormat};
    ui::Services services;
    void SetUp() override {
        services.apiBaseURL = "http://127.0.0.1:9";
        logged.clear();
        qInstallMessageHandler(capture);
    }
    void TearDown() override { qInstallMessageHandler(nullptr); }
};

TEST_F(MainWindowTest, HeaderAboveFourTabsStartSelected) {
    const QString root = QDir(dir.path()).filePath("projekte");
    prefs.setValue("root_dir", root);
    auto window = ui::NewMainWindow(&prefs, services);
    EXPECT_EQ(window->windowTitle(), "tidewillow");
    EXPECT_EQ(window->size(), QSize(760, 520));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_TRUE(logged.isEmpty());

    auto* title = window->findChild<QLabel*>("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "tidewillow – Mit KI bauen. Einfach ausprobieren.");
    EXPECT_TRUE(title->font().bold());
    auto* account = window->findChild<QLabel*>("accountLabel");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->text(), "");
    auto* logo = window->findChild<ui::ImageView*>("logo");
    ASSERT_TRUE(logo);
    EXPECT_GE(logo->minimumSize().width(), 36);

    auto* tabs = window->findChild<QTabWidget*>("tabs");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Start");
    EXPECT_EQ(tabs->tabText(1), "Projekte");
    EXPECT_EQ(tabs->tabText(2), "Einstellungen");
    EXPECT_EQ(tabs->tabText(3), "Systemprüfung");
    EXPECT_EQ(tabs->currentIndex(), 0);

    window->show();
    auto* header = window->findChild<QWidget*>("header");
    EXPECT_LT(header->geometry().bottom(), tabs->geometry().top());
}

TEST_F(MainWindowTest, RootPathBlockedByFileLogsOneLineAndStillBuildsAllTabs) {
    const QString file = QDir(dir.path()).filePath("blockiert");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    prefs.setValue("root_dir", file);
    auto window = ui::NewMainWindow(&prefs, services);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Stammverzeichnis konnte nicht angelegt werden"));
    EXPECT_EQ(window->findChild<QTabWidget*>("tabs")->count(), 4);
}

}  // namespace
