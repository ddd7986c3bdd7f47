#pragma once

#include <string>

#include <QLabel>

#include "ui/services.h"

namespace ui {

// Fetches the account in a worker and, when it has a handle, shows "Angemeldet als <handle>" in
// the label. Never empties the label. Called on the UI thread.
void refreshAccountLabel(QLabel* label, const std::string& token, const Services& services);

}  // namespace ui
