#include "ui/tabs.h"

namespace ui {

// Placeholder until the tab is built.
QWidget* newSettingsTab(QSettings*, QWidget*, const Services&) { return new QWidget; }

}  // namespace ui
