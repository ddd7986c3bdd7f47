// Takes the README pictures of the four tabs from the real window against the demo service in
// this process: signed in on "Start", the projects listed with one cloned, the settings, and
// the system check once it has ended. Run by scripts/screenshots.
// Usage: tidewillow-screenshots <output folder>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <cstdio>

#include "demostage.h"
#include "support/testenv.h"

namespace {

// The port the dev build talks to, so the pictures show the addresses a reader will see.
constexpr int kDemoPort = 8765;

base::Error save(QWidget* window, const QString& file) {
    QCoreApplication::processEvents();
    const QPixmap picture = window->grab();
    if (!picture.save(file, "PNG")) {
        return base::Error::make(file.toStdString() + " kann nicht geschrieben werden");
    }
    std::printf("%s (%d × %d)\n", qPrintable(file), picture.width(), picture.height());
    return {};
}

base::Error takeAll(e2e::DemoStage& stage, const QDir& out) {
    if (base::Error err = stage.start(kDemoPort)) return err;
    stage.openWindow();
    QWidget* window = stage.window();

    if (base::Error err = stage.signIn()) return err;
    if (base::Error err = save(window, out.filePath("start.png"))) return err;

    if (base::Error err = stage.reloadProjects()) return err;
    if (base::Error err = stage.cloneProject(QStringLiteral("Wetter-Dashboard"))) return err;
    if (base::Error err = save(window, out.filePath("projekte.png"))) return err;

    if (base::Error err = stage.showTab(QStringLiteral("Einstellungen"))) return err;
    if (base::Error err = save(window, out.filePath("einstellungen.png"))) return err;

    if (base::Error err = stage.showTab(QStringLiteral("Systemprüfung"))) return err;
    auto* recheck = window->findChild<QPushButton*>(QStringLiteral("recheckButton"));
    const bool ended = testenv::waitUntil(
        [&] {
            return recheck && recheck->isEnabled() &&
                   !window->findChild<QWidget*>(QStringLiteral("checkingLabel"));
        },
        e2e::kWaitMs);
    if (!ended) return base::Error::make("die Systemprüfung endet nicht");
    return save(window, out.filePath("systempruefung.png"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: %s <Zielordner>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists()) {
        std::fprintf(stderr, "Zielordner fehlt: %s\n", argv[1]);
        return 2;
    }
    e2e::DemoStage stage;
    if (base::Error err = takeAll(stage, out)) {
        std::fprintf(stderr, "Bilder nicht aufgenommen: %s\n\nDemo-Dienst:\n%s",
                     err.message().c_str(), stage.serviceLog().c_str());
        return 1;
    }
    return 0;
}
