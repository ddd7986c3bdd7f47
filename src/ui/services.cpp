/*
 * Fills a Services with the system's own actions and the host's package manager; updateFeedURL
 * stays empty here, so the update notice needs it set afterwards.
 */
#include "ui/services.h"

#include <QFileDialog>

#include "browseropen/browseropen.h"

namespace ui {

Services defaultServices(std::string apiBaseURL) {
    Services s;
    s.apiBaseURL = std::move(apiBaseURL);
    s.open = [](const std::string& target) { return browseropen::Open(target); };
    s.packageManager = installer::hostPackageManager();
    s.chooseFolder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Ordner wählen"));
    };
    return s;
}

}  // namespace ui
