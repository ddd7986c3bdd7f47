#include "ui/gittext.h"
namespace ui { QString gitErrorText(const base::Error& err) { return QString::fromStdString(err.message()); } }
