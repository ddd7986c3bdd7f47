#include <gtest/gtest.h>

#include <QApplication>
#include <csignal>

#include "base/worker.h"
#ifdef TW_KEYRING_HELPER
#include "session/keyringhelper.h"
#endif

int main(int argc, char** argv) {
    // Widget tests need no display; set here because test discovery runs the binary outside ctest.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef SIGPIPE
    // The loopback servers write without MSG_NOSIGNAL; a client that has gone (a timeout, a
    // dropped connection) must fail that write, not end the whole test program silently.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef TW_KEYRING_HELPER
    // The test programs do not lie beside it.
    session::setKeyringHelperPath(TW_KEYRING_HELPER);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Work a test left running (a tool check, a poll) must end while the application exists.
    base::shutdownWorkers(std::chrono::seconds(30));
    return rc;
}
