#pragma once

#include <functional>
#include <string>

#include <QString>
#include <QWidget>

#include "base/error.h"
#include "installer/installer.h"

namespace ui {

// What the screens need from outside the widget tree, built once in main (defaultServices).
// Tests point the origin at a loopback server and replace the two outside actions.
struct Services {
    // The service origin, without trailing "/".
    std::string apiBaseURL;
    // Hands a web address or a folder to the system's default handler.
    std::function<base::Error(const std::string& target)> open;
    // Asks for a folder in a modal dialog over `parent`; empty when cancelled.
    std::function<QString(QWidget* parent)> chooseFolder;

    // The release feed; empty: no update notice.
    std::string updateFeedURL;
    // Who installs a missing tool: winget, or a command shown for the platform's package manager.
    installer::PackageManager packageManager = installer::PackageManager::WinGet;

    std::string helpToolsURL() const { return apiBaseURL + "/help/tools"; }
};

// The real actions: the default handler of the system and the toolkit's folder dialog.
Services defaultServices(std::string apiBaseURL);

}  // namespace ui
