/*
 * Runs Open against a PATH that holds only what the test puts there: first a script in place of
 * the desktop's opener, then nothing. The script's record shows that the target arrives as one
 * argument, byte for byte, with no shell expanding it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "browseropen/browseropen.h"
#include "support/testenv.h"

namespace {

// A fake xdg-open, alone on PATH, records its arguments, one a line.
TEST(BrowserOpen, HandsTheTargetUnchangedToTheDesktopHandler) {
    QTemporaryDir bin;
    testenv::ScopedEnv path("PATH", bin.path().toUtf8());
    const QString received = QDir(bin.path()).filePath("received.txt");
    // The record is written under another name and then moved, so the wait below cannot see it
    // half written. mv needs its full path because PATH has only this folder.
    testenv::writeScript(bin.path(), "xdg-open",
                         "for a; do printf '%s\\n' \"$a\"; done > '" + received +
                             ".tmp'; /bin/mv '" + received + ".tmp' '" + received + "'");

    const std::string targets[] = {
        "https://tidewillow.app/device?user_code=AB-CD&x=%41%20$HOME;`id`",
        "/home/j\xC3\xB6rg/mein Projekt & 'x' ^|",
    };
    for (const std::string& target : targets) {
        // A record left from the previous target would satisfy the wait at once.
        QFile::remove(received);
        const base::Error err = browseropen::Open(target);
        ASSERT_FALSE(err) << err.message();
        ASSERT_TRUE(testenv::waitUntil([&] { return QFile::exists(received); }));
        QFile f(received);
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll().toStdString(), target + "\n");
    }
}

TEST(BrowserOpen, ErrorWhenNoHandlerCanBeStarted) {
    QTemporaryDir empty;
    testenv::ScopedEnv path("PATH", empty.path().toUtf8());
    EXPECT_TRUE(browseropen::Open("https://tidewillow.app/"));
}

}  // namespace
