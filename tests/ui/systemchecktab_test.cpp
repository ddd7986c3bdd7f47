#include <QLabel>
#include <QVBoxLayout>

#include "ui/systemchecktab.h"
#include "uitest.h"

using namespace std::chrono_literals;

namespace {

// Fake tools on a PATH of their own: git answers, node fails loudly, npm fails silently, php
// waits for a gate file, the rest are missing; winget is a fake too.
class SystemCheckTabTest : public uitest::ScreenTest {
  protected:
    QTemporaryDir bin;
    std::unique_ptr<testenv::ScopedEnv> pathEnv;
    QWidget* tab = nullptr;
    model::InstallQueue* queue = nullptr;

    void SetUp() override {
        uitest::ScreenTest::SetUp();
        pathEnv =
            std::make_unique<testenv::ScopedEnv>("PATH", (bin.path() + ":/usr/bin:/bin").toUtf8());
        tool("git", "echo '  git version 2.39.5  '");
        tool("node", "echo 'node: kaputt' >&2; echo zweite >&2; exit 1");
        tool("npm", "exit 1");
        tool("php", "while [ ! -e '" + path("gate") + "' ]; do sleep 0.05; done; echo PHP 8.2");
    }
    void tool(const QString& name, const QString& body) {
        testenv::writeScript(bin.path(), name, body);
    }
    void openGate() {
        QFile f(path("gate"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void build() {
        // A queue of the test's own, as the application owns one for all its screens.
        queue = new model::InstallQueue(window.get());
        tab = ui::newSystemCheckTab(services, 5s, queue);
        tab->setParent(window.get());
        window->layout()->addWidget(tab);
        window->show();
    }
    // name → (symbol, status, has install button)
    std::map<QString, std::tuple<QString, QString, bool>> rows() {
        std::map<QString, std::tuple<QString, QString, bool>> out;
        for (auto* row : tab->findChildren<QWidget*>("toolRow")) {
            out[row->findChild<QLabel*>("toolName")->text()] = {
                row->findChild<QLabel*>("symbol")->text(),
                row->findChild<QLabel*>("toolStatus")->text(),
                row->findChild<QPushButton*>("installButton") != nullptr};
        }
        return out;
    }
    QPushButton* installButton(const QString& name) {
        for (auto* row : tab->findChildren<QWidget*>("toolRow")) {
            if (row->findChild<QLabel*>("toolName")->text() == name)
                return row->findChild<QPushButton*>("installButton");
        }
        return nullptr;
    }
    QString statusLine() { return uitest::label(tab, "systemCheckStatus")->text(); }
};

TEST_F(SystemCheckTabTest, BuiltBeforeAnyToolAnswersThenShowsEveryKindOfRow) {
    build();
    // php is still waiting: the tab is there and says it is checking.
    EXPECT_TRUE(uitest::label(tab, "checkingLabel"));
    EXPECT_FALSE(uitest::button(tab, "Erneut prüfen")->isEnabled());
    openGate();
    TW_ASSERT_EVENTUALLY(rows().size() == systemcheck::Tools.size());
    auto r = rows();
    EXPECT_EQ(r["Git"], std::make_tuple(QString("✓"), QString("git version 2.39.5"), false));
    EXPECT_EQ(r["Node.js"], std::make_tuple(QString("⚠"), QString("node: kaputt"), true));
    EXPECT_EQ(r["npm"], std::make_tuple(QString("✓"), QString("gefunden"), false));
    EXPECT_EQ(r["PHP"], std::make_tuple(QString("✓"), QString("PHP 8.2"), false));
    EXPECT_EQ(r["Codex"], std::make_tuple(QString("✗"), QString("nicht gefunden"), true));
    EXPECT_TRUE(uitest::button(tab, "Erneut prüfen")->isEnabled());
    EXPECT_FALSE(uitest::label(tab, "checkingLabel"));
}

TEST_F(SystemCheckTabTest, FailedInstallShowsMessageSuccessfulOneChecksAgain) {
    openGate();
    tool("winget",
         "echo \"$@\" >> '" + path("winget-args") + "'; echo 'Fehler 1'; echo 'Fehler 2'; exit 3");
    build();
    TW_ASSERT_EVENTUALLY(rows().size() == systemcheck::Tools.size());
    QPushButton* install = installButton("Codex");
    install->click();
    EXPECT_EQ(install->text(), "Installiere…");
    EXPECT_FALSE(install->isEnabled());
    TW_ASSERT_EVENTUALLY(install->isEnabled());
    EXPECT_EQ(install->text(), "Installieren");
    EXPECT_EQ(std::get<1>(rows()["Codex"]), "Installation fehlgeschlagen: Fehler 1\nFehler 2");
    EXPECT_EQ(std::get<0>(rows()["Codex"]), "✗");

    // Success: the installed tool shows up in the new check.
    tool("winget", "printf '#!/bin/sh\\necho codex 1.0\\n' > '" + bin.path() +
                       "/codex'; chmod +x '" + bin.path() + "/codex'");
    installButton("Codex")->click();
    TW_ASSERT_EVENTUALLY(std::get<1>(rows()["Codex"]) == "codex 1.0");
    // The outcome stays readable after the check that followed it.
    EXPECT_EQ(statusLine(), "Codex: installiert");
}

TEST_F(SystemCheckTabTest, InstallationsWaitForEachOtherAndOutliveARebuiltList) {
    openGate();
    // winget waits for a gate of its own, then "installs" the tool named in its arguments.
    tool("winget", "while [ ! -e '" + path("winget-gate") + "' ]; do sleep 0.05; done; " +
                       "case \"$*\" in *OpenAI.Codex*) t=codex;; *) t=claude;; esac; " +
                       "printf '#!/bin/sh\\necho %s 1.0\\n' $t > '" + bin.path() + "'/$t; " +
                       "chmod +x '" + bin.path() + "'/$t");
    build();
    TW_ASSERT_EVENTUALLY(rows().size() == systemcheck::Tools.size());
    installButton("Codex")->click();
    installButton("Claude")->click();
    EXPECT_EQ(installButton("Codex")->text(), "Installiere…");
    EXPECT_EQ(installButton("Claude")->text(), "Wartet…");
    EXPECT_FALSE(installButton("Claude")->isEnabled());

    // A new check replaces the rows; they still show what the queue is doing.
    uitest::button(tab, "Erneut prüfen")->click();
    TW_ASSERT_EVENTUALLY(rows().size() == systemcheck::Tools.size() && installButton("Claude"));
    EXPECT_EQ(installButton("Codex")->text(), "Installiere…");
    EXPECT_EQ(installButton("Claude")->text(), "Wartet…");

    QFile gate(path("winget-gate"));
    ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
    TW_ASSERT_EVENTUALLY(std::get<1>(rows()["Codex"]) == "codex 1.0" &&
                         std::get<1>(rows()["Claude"]) == "claude 1.0");
    EXPECT_EQ(statusLine(), "Claude: installiert");
}

TEST(SystemCheckTexts, EveryOutcomeInGerman) {
    using installer::Outcome;
    const struct {
        Outcome outcome;
        const char* text;
    } cases[] = {
        {Outcome::Installed, "Git: installiert"},
        {Outcome::AlreadyInstalled, "Git: bereits installiert"},
        {Outcome::RestartRequired, "Git: installiert, Neustart erforderlich"},
        {Outcome::Cancelled, "Installation abgebrochen."},
        {Outcome::Busy,
         "Es läuft bereits eine andere Installation. Bitte warten und erneut versuchen."},
        {Outcome::InUse,
         "Ein Programm oder eine Datei wird gerade verwendet. Bitte schließen und erneut "
         "versuchen."},
        {Outcome::Failed, "Installation fehlgeschlagen: Fehler\n0x1"},
        {Outcome::WinGetMissing,
         "winget ist nicht verfügbar. Bitte \"App-Installer\" aus dem Microsoft Store "
         "installieren."},
        {Outcome::UnknownTool, "kein bekanntes Installationspaket für \"Git\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::installOutcomeText("Git", {c.outcome, "Fehler\n0x1"}), c.text);
    }
}

TEST_F(SystemCheckTabTest, HelpButtonOpensTheHelpPage) {
    openGate();
    build();
    uitest::button(tab, "Weitere Werkzeuge & Hilfe")->click();
    EXPECT_EQ(openedTargets(), std::vector<std::string>{server.baseUrl() + "/help/tools"});
    bool hostShown = false;
    for (auto* l : tab->findChildren<QLabel*>()) {
        hostShown = hostShown || l->text() ==
                                     "Python, Docker, VS Code & mehr: "
                                     "Installationsanleitungen auf 127.0.0.1";
    }
    EXPECT_TRUE(hostShown);
}

}  // namespace
