// Takes the README pictures from the real window against the demo service in this process: the
// sign-in waiting for the browser, signed in on "Start", the commit dialog holding back a `.env`,
// the projects listed with one cloned that is a commit behind and a commit ahead, the conflict
// assistant after synchronising it, the settings, and the system check once it has ended. Run by
// scripts/screenshots. Usage: tidewillow-screenshots <output folder>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <cstdio>

#include "demostage.h"
#include "gitclone/status.h"
#include "session/keyringhelper.h"
#include "support/testenv.h"
#include "ui/commitdialog.h"

namespace {

// The port the dev build talks to, so the pictures show the addresses a reader will see.
constexpr int kDemoPort = 8765;
const QString kProject = QStringLiteral("Wetter-Dashboard");

base::Error writeFile(const QString& file, const QByteArray& content) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return base::Error::make(file.toStdString() + " kann nicht geschrieben werden");
    return {};
}

// The same line changed online (by a second clone) and committed here: one commit each way.
base::Error divergeProject(e2e::DemoStage& stage) {
    const QString remote =
        QString::fromStdString(stage.service().repositoryPath("wetter-dashboard"));
    const QString other = stage.home() + "/zweiter-klon";
    const QString mine = stage.rootDir() + "/wetter-dashboard";
    const QByteArray readme = "# Wetter-Dashboard\n\nZeigt das Wetter für deine Stadt.\n";
    const std::vector<std::pair<QStringList, QString>> steps = {
        {{"clone", "-q", remote, other}, {}},
        {{"commit", "-q", "-am", "Beschreibung online ergänzt"}, other},
        {{"push", "-q", "origin", "main"}, other},
        {{"commit", "-q", "-am", "Beschreibung ergänzt"}, mine},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i == 1) {
            if (base::Error err = writeFile(other + "/README.md", readme + "Stand: online\n"))
                return err;
        } else if (i == 3) {
            if (base::Error err = writeFile(mine + "/README.md", readme + "Stand: hier\n"))
                return err;
        }
        if (auto out = e2e::runGit(steps[i].first, steps[i].second); !out.ok()) return out.error();
    }
    return {};
}

// Presses "Synchronisieren", waits for the conflict and opens the assistant.
base::Result<QDialog*> openConflictAssistant(e2e::DemoStage& stage) {
    QWidget* row = stage.projectRow(kProject);
    auto* sync = row ? e2e::button(row, QStringLiteral("Synchronisieren")) : nullptr;
    if (!sync) return base::Error::make("kein Knopf „Synchronisieren“");
    QTest::mouseClick(sync, Qt::LeftButton);
    QPushButton* resolve = nullptr;
    const bool conflict = testenv::waitUntil(
        [&] {
            QWidget* r = stage.projectRow(kProject);
            resolve = r ? e2e::button(r, QStringLiteral("Konflikt lösen…")) : nullptr;
            return resolve && resolve->isVisible() && resolve->isEnabled();
        },
        e2e::kWaitMs);
    if (!conflict) {
        return base::Error::make("kein Konflikt; angezeigt: " +
                                 stage.rowStatus(kProject).toStdString());
    }
    QTest::mouseClick(resolve, Qt::LeftButton);
    QDialog* dialog = nullptr;
    const bool listed = testenv::waitUntil(
        [&] {
            dialog = stage.window()->findChild<QDialog*>(QStringLiteral("conflictDialog"));
            return dialog && dialog->isVisible() &&
                   dialog->findChild<QWidget*>(QStringLiteral("conflictFile"));
        },
        e2e::kWaitMs);
    if (!listed) return base::Error::make("der Dialog „Konflikt lösen“ zeigt keine Datei");
    return dialog;
}

base::Error save(QWidget* window, const QString& file);

// The commit dialog over new work in the cloned project, an assistant's `.env` among it: the
// secret is held back, the rest is checked. Nothing is committed; the files are removed again.
base::Error takeCommitDialog(e2e::DemoStage& stage, const QDir& out) {
    const QString wc = stage.rootDir() + "/wetter-dashboard";
    const std::vector<std::pair<QString, QByteArray>> files = {
        {".env", "OPENWEATHER_API_KEY=3f9a1c0d5e7b4a2f8c6d1e0b9a7f5c3d\n"},
        {"index.html", "<!doctype html>\n<title>Wetter</title>\n<div id=\"wetter\"></div>\n"},
        {"wetter.js", "fetch('/api/wetter').then((r) => r.json()).then(zeige);\n"},
    };
    for (const auto& [name, content] : files) {
        if (base::Error err = writeFile(wc + "/" + name, content)) return err;
    }
    auto status = gitclone::ReadStatus(base::Context::background(), wc.toStdString());
    if (!status.ok()) return status.error();
    ui::askCommit(stage.window(), wc.toStdString(), status->entries,
                  [](const ui::CommitAnswer&) {});
    auto* dialog = stage.window()->findChild<QDialog*>(QStringLiteral("commitDialog"));
    auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("commitChanges")) : nullptr;
    if (!view || !testenv::waitUntil([&] { return view->model()->rowCount() == 3; }, e2e::kWaitMs))
        return base::Error::make("der Commit-Dialog zeigt die Änderungen nicht");
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("commitMessage"))
        ->setPlainText(QStringLiteral("Startseite mit Wetteranzeige"));
    base::Error err = save(dialog, out.filePath("commit.png"));
    dialog->reject();
    for (const auto& [name, content] : files) QFile::remove(wc + "/" + name);
    return err;
}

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

    if (base::Error err = stage.beginSignIn()) return err;
    if (base::Error err = save(window, out.filePath("anmeldung.png"))) return err;
    if (base::Error err = stage.confirmSignIn()) return err;
    if (base::Error err = save(window, out.filePath("start.png"))) return err;

    if (base::Error err = stage.reloadProjects()) return err;
    if (base::Error err = stage.cloneProject(kProject)) return err;
    if (base::Error err = takeCommitDialog(stage, out)) return err;
    if (base::Error err = divergeProject(stage)) return err;
    if (base::Error err = stage.reloadProjects()) return err;
    const QString diverged =
        QStringLiteral("1 neue Änderung(en) online · 1 Commit(s) noch nicht hochgeladen");
    if (!testenv::waitUntil([&] { return stage.rowState(kProject) == diverged; }, e2e::kWaitMs)) {
        return base::Error::make("Zustandszeile: " + stage.rowState(kProject).toStdString());
    }
    if (base::Error err = save(window, out.filePath("projekte.png"))) return err;

    const auto dialog = openConflictAssistant(stage);
    if (!dialog.ok()) return dialog.error();
    if (base::Error err = save(*dialog, out.filePath("konflikt.png"))) return err;
    (*dialog)->reject();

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
    session::setKeyringHelperPath(TW_KEYRING_HELPER);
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
