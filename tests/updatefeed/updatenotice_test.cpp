/*
 * Drives the widget from ui::newUpdateNotice against a local feed server. The feed answer is set
 * first, then showNotice() builds a window and waits until the answer has been worked through, and
 * only then is visibility checked or a button clicked. The preferences live in the fixture and
 * outlast the windows, so a second window in the same test acts like the next start of the
 * program.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "base/worker.h"
#include "support/httpserver.h"
#include "support/widgetfind.h"
#include "ui/updatenotice.h"

namespace {

using testsupport::Response;

class UpdateNoticeTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Declared after dir because the file lies in that folder; members are destroyed in reverse,
    // so the settings are closed before the folder goes.
    QSettings prefs{dir.filePath("prefs.ini"), QSettings::IniFormat};
    testsupport::HttpServer server;
    std::vector<std::string> opened;
    ui::Services services;

    void SetUp() override {
        services.updateFeedURL = server.baseUrl() + "/desktop/release.json";
        // Stands in for opening an address: it records the address and returns an empty error,
        // which counts as success.
        services.open = [this](const std::string& t) {
            opened.push_back(t);
            return base::Error();
        };
    }
    void offer(const std::string& version) {
        server.on("GET", "/desktop/release.json",
                  Response(200, R"({"version": ")" + version +
                                    R"(", "url": "https://tidewillow.app/download"})"));
    }
    // A window with the notice, shown, once the feed was read.
    void showNotice(std::unique_ptr<QWidget>& window, QWidget** notice) {
        // Assigning a new window deletes the previous one together with its notice, so an older
        // notice pointer must not be used after this.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        *notice = ui::newUpdateNotice(&prefs, services, "1.0.0");
        layout->addWidget(*notice);
        window->show();
        // A later call in the same test starts with requests already counted, so the wait is for
        // one more than now, not for a first one.
        const std::size_t asked = server.count("GET", "/desktop/release.json");
        QTRY_VERIFY_WITH_TIMEOUT(server.count("GET", "/desktop/release.json") > asked, 5000);
        // The server counts a request before its answer has been handled. Waiting for the workers
        // and then running the queued events brings the result to the widget; without both, a
        // check for "not visible" could pass merely by being early.
        base::waitForWorkers(std::chrono::seconds(5));
        QCoreApplication::processEvents();
    }
};

TEST_F(UpdateNoticeTest, NewerVersionIsOfferedUntilHidden) {
    offer("1.1.0");
    QWidget* notice = nullptr;
    std::unique_ptr<QWidget> window;
    showNotice(window, &notice);
    QTRY_VERIFY(notice->isVisible());
    EXPECT_EQ(notice->findChild<QLabel*>("updateText")->text(), "Version 1.1.0 ist verfügbar –");
    testenv::button(notice, "Herunterladen")->click();
    EXPECT_EQ(opened, std::vector<std::string>{"https://tidewillow.app/download"});

    testenv::button(notice, "Ausblenden")->click();
    EXPECT_FALSE(notice->isVisible());
    // Nothing but the preferences file's settings and the unchanged feed links this window to the
    // next.
    window.reset();

    // Hidden for that version, at the next start too; a newer one is offered again.
    showNotice(window, &notice);
    EXPECT_FALSE(notice->isVisible());
    offer("1.2.0");
    showNotice(window, &notice);
    QTRY_VERIFY(notice->isVisible());
    EXPECT_EQ(notice->findChild<QLabel*>("updateText")->text(), "Version 1.2.0 ist verfügbar –");
}

TEST_F(UpdateNoticeTest, NothingShownForTheSameVersionOrAFailure) {
    // No button is clicked in these rounds, so a hidden notice here cannot come from a stored
    // choice.
    for (const Response& answer :
         {Response(200, R"({"version": "1.0.0", "url": "https://tidewillow.app/d"})"),
          Response(200, "kaputt"), Response(404, "")}) {
        server.on("GET", "/desktop/release.json", answer);
        QWidget* notice = nullptr;
        std::unique_ptr<QWidget> window;
        showNotice(window, &notice);
        EXPECT_FALSE(notice->isVisible());
    }
}

TEST_F(UpdateNoticeTest, EmptyFeedAddressAsksNothing) {
    // Has to happen before the notice is built, since it is handed the services then. showNotice()
    // is no use here, as it waits for a request.
    services.updateFeedURL.clear();
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    QWidget* notice = ui::newUpdateNotice(&prefs, services, "1.0.0");
    layout->addWidget(notice);
    window->show();
    // Keeps the event loop running, so that a request sent by mistake has time to show up in the
    // count.
    QTest::qWait(200);
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_FALSE(notice->isVisible());
}

}  // namespace
