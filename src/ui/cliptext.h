#pragma once
#include <QString>
namespace ui { QString clipStatus(const QString& s); }
