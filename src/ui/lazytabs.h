#pragma once

#include <QObject>
#include <QTabWidget>
#include <functional>
#include <vector>

namespace ui {

// Tab pages built when they are first needed, so the window's first frame costs only what it
// shows. start() builds the selected page at once; the others follow once the window has settled
// after its first frame (whenSettled), one per turn of the event loop, unless the user selects one
// first, which builds it at once. Each tab holds a frameless holder from the start; its page is
// built into it.
class LazyTabs : public QObject {
  public:
    explicit LazyTabs(QTabWidget* tabs);

    void addTab(const QString& title, std::function<QWidget*()> build);
    void start();
    // The page of tab `index`, built now if it was not yet.
    QWidget* page(int index);

  private:
    struct Tab {
        QWidget* holder;
        std::function<QWidget*()> build;  // empty once built
        QWidget* page = nullptr;
    };

    void buildNext();

    QTabWidget* tabs_;
    std::vector<Tab> pages_;
};

}  // namespace ui
