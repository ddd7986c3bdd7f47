// tidewillow-devservice: the local demo service the development build of the app talks to.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "devservice/devservice.h"
#include "tidewillow_version.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tidewillow-devservice");

    QCommandLineParser parser;
    parser.setApplicationDescription("Lokaler Demo-Dienst für tidewillow Desktop");
    parser.addHelpOption();
    const QCommandLineOption portOption("port", "Port auf 127.0.0.1 (Standard: 8765).", "N",
                                        "8765");
    const QCommandLineOption dataOption(
        "data",
        "Datenordner (Standard: " +
            QString::fromStdString(devservice::DevService::defaultDataDir()) + ").",
        "DIR");
    const QCommandLineOption releaseOption("release-version",
                                           "Version im Versions-Feed (Standard: die der App).", "V",
                                           QStringLiteral(TIDEWILLOW_VERSION));
    parser.addOptions({portOption, dataOption, releaseOption});
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port < 1 || port > 65535) {
        std::fprintf(stderr, "tidewillow-devservice: ungültiger Port: %s\n",
                     qPrintable(parser.value(portOption)));
        return 2;
    }

    // The HTTP library writes without MSG_NOSIGNAL: an answer to a client that has already gone
    // (a closed browser tab, a cancelled clone) must fail that write, not end the service.
    std::signal(SIGPIPE, SIG_IGN);
    // Every thread the service starts inherits this mask, so only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, sig);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    devservice::DevServiceOptions options;
    options.port = port;
    options.releaseVersion = parser.value(releaseOption).toStdString();
    options.dataDir = parser.isSet(dataOption) ? parser.value(dataOption).toStdString()
                                               : devservice::DevService::defaultDataDir();
    devservice::DevService service(options);
    if (const auto err = service.start()) {
        std::fprintf(stderr, "tidewillow-devservice: %s\n", err.message().c_str());
        return 1;
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
