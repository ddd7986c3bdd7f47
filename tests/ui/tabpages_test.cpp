#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "base/worker.h"
#include "systemcheck/systemcheck.h"
#include "ui/firstframe.h"
#include "ui/mainwindow.h"
#include "uitest.h"

namespace {

// The window's pages: only "Start" is built with the window, the others after its first frame or
// when selected first. Tools on a PATH of their own, so every page settles the same way.
class TabPagesTest : public uitest::ScreenTest {
  protected:
    QTemporaryDir bin;
    std::unique_ptr<testenv::ScopedEnv> pathEnv;

    void SetUp() override {
        uitest::ScreenTest::SetUp();
        pathEnv = std::make_unique<testenv::ScopedEnv>("PATH", bin.path().toUtf8());
        testenv::writeScript(bin.path(), "git", "echo 'git version 2.39.5'");
    }

    std::unique_ptr<QWidget> shownWindow() {
        auto main = ui::NewMainWindow(prefs.get(), services);
        main->show();
        return main;
    }
    static QTabWidget* tabsOf(QWidget* main) { return main->findChild<QTabWidget*>("tabs"); }
    // As the user does it: a click on the tab's title.
    static void select(QWidget* main, int index) {
        QTabBar* bar = tabsOf(main)->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
};

struct PageCase {
    int index;
    const char* title;
    QStringList controls;  // visible texts of buttons and labels, accessible names of entries
    // True once the page's own work (token read, tool check) has ended.
    std::function<bool(QWidget* page)> settled;
};

QStringList visibleControls(QWidget* page) {
    QStringList out;
    for (auto* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << testenv::drawnText(b);
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->accessibleName();
    }
    return out;
}

// What the page is made of and shows, in the order it was built.
QStringList fingerprint(QWidget* page) {
    QStringList out;
    for (auto* w : page->findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text() + "|" + e->accessibleName();
        out << QStringLiteral("%1 %2 %3 visible=%4 enabled=%5")
                   .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
                   .arg(int(w->isVisibleTo(page)))
                   .arg(int(w->isEnabled()));
    }
    return out;
}

const std::vector<PageCase>& pageCases() {
    static const std::vector<PageCase> cases = {
        {1,
         "Projekte",
         {"Aktualisieren"},
         [](QWidget* page) {
             QLabel* status = uitest::label(page, "projectsStatus");
             return status && status->text() ==
                                  "Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.";
         }},
        {2,
         "Einstellungen",
         {"Stammverzeichnis", "Terminal-Programm", "Ordner wählen…", "Testen", "Zurücksetzen"},
         [](QWidget* page) { return uitest::button(page, "Testen") != nullptr; }},
        {3,
         "Systemprüfung",
         {"Erneut prüfen", "Weitere Werkzeuge & Hilfe"},
         [](QWidget* page) {
             QPushButton* recheck = uitest::button(page, "Erneut prüfen");
             return recheck && recheck->isEnabled() &&
                    page->findChildren<QWidget*>("toolRow").size() ==
                        qsizetype(systemcheck::Tools.size());
         }},
    };
    return cases;
}

TEST_F(TabPagesTest, OnlyStartIsBuiltWithTheWindowTheOthersFollowWithoutBeingSelected) {
    auto main = ui::NewMainWindow(prefs.get(), services);
    QTabWidget* tabs = tabsOf(main.get());
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_TRUE(uitest::button(tabs->widget(0), "Im Browser anmelden"));
    for (const PageCase& c : pageCases()) {
        EXPECT_TRUE(tabs->widget(c.index)->findChildren<QWidget*>().isEmpty()) << c.title;
    }

    // The first frame is followed by the token read alone; the other pages wait until the window
    // has settled, so a screen reader finds it first.
    bool framed = false;
    ui::afterFirstFrame(main.get(), [&] { framed = true; });
    main->show();
    TW_ASSERT_EVENTUALLY(framed);
    for (const PageCase& c : pageCases()) {
        EXPECT_TRUE(tabs->widget(c.index)->findChildren<QWidget*>().isEmpty()) << c.title;
    }
    for (const PageCase& c : pageCases()) {
        SCOPED_TRACE(c.title);
        TW_EXPECT_EVENTUALLY(c.settled(tabs->widget(c.index)));
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(TabPagesTest, ATabSelectedAtOnceShowsTheSamePageAsOneBuiltBehindTheFirstFrame) {
    for (const PageCase& c : pageCases()) {
        SCOPED_TRACE(c.title);
        // Selected before the event loop ran once: complete and on screen in the same call.
        auto early = shownWindow();
        select(early.get(), c.index);
        QWidget* earlyPage = tabsOf(early.get())->currentWidget();
        ASSERT_EQ(tabsOf(early.get())->currentIndex(), c.index);
        const QStringList shown = visibleControls(earlyPage);
        for (const QString& control : c.controls)
            EXPECT_TRUE(shown.contains(control)) << control.toStdString();

        // Built in the background, selected afterwards.
        auto late = shownWindow();
        QWidget* latePage = tabsOf(late.get())->widget(c.index);
        ASSERT_TRUE(testenv::waitUntil([&] { return c.settled(latePage); }));
        select(late.get(), c.index);

        ASSERT_TRUE(testenv::waitUntil([&] { return c.settled(earlyPage); }));
        // Rows replaced a moment ago may still be on their way out: the same page in the end.
        const bool same =
            testenv::waitUntil([&] { return fingerprint(earlyPage) == fingerprint(latePage); });
        EXPECT_TRUE(same) << "selected at once:\n"
                          << fingerprint(earlyPage).join("\n").toStdString()
                          << "\nbuilt in the background:\n"
                          << fingerprint(latePage).join("\n").toStdString();

        early.reset();
        late.reset();
        base::waitForWorkers(std::chrono::seconds(30));
    }
}

}  // namespace
