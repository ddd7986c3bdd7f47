#include "ui/mainwindow.h"

#include <QVBoxLayout>

#include "config/config.h"
#include "ui/root.h"

namespace ui {

std::unique_ptr<QWidget> NewMainWindow(QSettings* prefs, const Services& services) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("tidewillow"));
    window->resize(760, 520);

    // Created before any tab reads it; a failure is only logged, the configured path stays.
    if (base::Error err = config::EnsureRootDir(config::RootDir(*prefs))) {
        qCritical("Stammverzeichnis konnte nicht angelegt werden: %s", err.message().c_str());
    }

    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(NewRootContent(prefs, window.get(), services));
    return window;
}

}  // namespace ui
