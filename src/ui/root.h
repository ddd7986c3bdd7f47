// ui: the screens, and the German words for all the layers below report (errortext.h).
// Named for the user interface: the one layer that talks to the user, so the one speaking German.
#pragma once

#include <utility>

#include <QLabel>
#include <QSettings>
#include <QWidget>

#include "model/session.h"
#include "ui/services.h"

namespace ui {

// The header (logo, title, account label, separator) above the four tabs.
QWidget* NewRootContent(QSettings* prefs, QWidget* window, const Services& services);

// The header widget and its account label, which shows the signed-in account.
std::pair<QWidget*, QLabel*> newHeader();

// Keeps the label at "Angemeldet als <handle>" while an account is known, empty otherwise.
void bindAccountLabel(QLabel* label, model::Session* session);

}  // namespace ui
