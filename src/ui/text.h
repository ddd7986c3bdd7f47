#pragma once

#include <string>

#include <QString>

#include "base/error.h"
#include "ui/errortext.h"

namespace ui {

// A UTF-8 text of the layers below as Qt text.
inline QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The user's words for an error of the layers below (errortext.h), as Qt text.
inline QString errorQText(const base::Error& err) {
    return text(errorText(err));
}

}  // namespace ui
