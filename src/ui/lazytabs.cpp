#include "ui/lazytabs.h"

#include <QTimer>
#include <QVBoxLayout>

#include "ui/firstframe.h"

namespace ui {

LazyTabs::LazyTabs(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
    // Built in the same call that selects the tab, before anything is painted.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { page(index); });
}

void LazyTabs::addTab(const QString& title, std::function<QWidget*()> build) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_.push_back({holder, std::move(build)});
    tabs_->addTab(holder, title);
}

void LazyTabs::start() {
    page(tabs_->currentIndex());
    whenSettled(tabs_, [this] { buildNext(); });
}

QWidget* LazyTabs::page(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    Tab& tab = pages_[static_cast<size_t>(index)];
    if (tab.build) {
        const auto build = std::move(tab.build);
        tab.build = nullptr;
        tab.page = build();
        tab.holder->layout()->addWidget(tab.page);
        // In a holder already on screen a new child would only be shown on a later turn.
        if (tab.holder->isVisible()) tab.page->show();
    }
    return tab.page;
}

void LazyTabs::buildNext() {
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
        if (!pages_[static_cast<size_t>(i)].build) continue;
        page(i);
        QTimer::singleShot(0, this, [this] { buildNext(); });
        return;
    }
}

}  // namespace ui
