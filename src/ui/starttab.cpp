#include "ui/tabs.h"

namespace ui {

// Placeholder until the tab is built.
QWidget* newStartTab(QLabel*, const Services&) { return new QWidget; }

}  // namespace ui
