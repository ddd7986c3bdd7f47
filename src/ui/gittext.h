#pragma once
#include <QString>
#include "base/error.h"
namespace ui { QString gitErrorText(const base::Error& err); }
