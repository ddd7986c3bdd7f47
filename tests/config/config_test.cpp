/*
 * Checks how the root folder and the terminal program are stored and read back through a QSettings
 * that the caller passes in, which default applies when nothing is stored, and how the root folder
 * is created on demand.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/config.h"
#include "support/testenv.h"

namespace {

// An isolated preferences file in a temporary folder, never the user's own store.
class ConfigTest : public ::testing::Test {
protected:
    // Must stay declared before prefs, whose path is built from it. Members are destroyed in
    // reverse, so prefs is closed before the folder goes.
    QTemporaryDir dir;
    QSettings prefs{QDir(dir.path()).filePath("preferences.ini"), QSettings::IniFormat};
};

TEST_F(ConfigTest, FirstRunDefaultsToHomeFolder) {
    testenv::ScopedEnv home("HOME", dir.path().toUtf8());
    EXPECT_EQ(config::RootDir(prefs), QDir(dir.path()).filePath("tidewillow"));
    EXPECT_EQ(config::TerminalProgram(prefs), "");
}

TEST_F(ConfigTest, WithoutHomeTheDefaultIsRelative) {
    // An empty HOME counts as none, which leaves the bare folder name.
    testenv::ScopedEnv home("HOME", "");
    EXPECT_EQ(config::DefaultRootDir(), "tidewillow");
}

TEST_F(ConfigTest, StoredValuesComeBackUnchanged) {
    config::SetRootDir(prefs, "");
    EXPECT_EQ(config::RootDir(prefs), "");  // empty stays empty; the default is only for absent
    config::SetRootDir(prefs, "C:/Users/x/Projekte");
    EXPECT_EQ(config::RootDir(prefs), "C:/Users/x/Projekte");
    config::SetTerminalProgram(prefs, "  wt ");
    QSettings reopened(prefs.fileName(), QSettings::IniFormat);
    EXPECT_EQ(config::TerminalProgram(reopened), "  wt ");
    EXPECT_EQ(config::RootDir(reopened), "C:/Users/x/Projekte");
}

TEST_F(ConfigTest, EnsureRootDir) {
    const QString nested = QDir(dir.path()).filePath("a/b/c");
    // An error converts to true, so false means the folder and its missing parents were created.
    EXPECT_FALSE(config::EnsureRootDir(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_FALSE(config::EnsureRootDir(nested));  // existing: success

    const QString file = QDir(dir.path()).filePath("datei");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    base::Error blocked = config::EnsureRootDir(file);
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(blocked.message().empty());
    // No folder can be made beneath a regular file.
    EXPECT_TRUE(config::EnsureRootDir(QDir(file).filePath("unter")));
}

}  // namespace
