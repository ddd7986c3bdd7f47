#pragma once

#include <string>

namespace ui {

// What the screens need from outside the widget tree, built once in main. Tests point it at a
// loopback server.
struct Services {
    // The service origin, without trailing "/".
    std::string apiBaseURL;
};

}  // namespace ui
