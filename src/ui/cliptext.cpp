#include "ui/cliptext.h"
namespace ui { QString clipStatus(const QString& s) { return s; } }
