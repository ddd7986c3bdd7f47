#pragma once

#include <string>
#include <string_view>

namespace devservice {

// Text made safe for HTML element content and attribute values.
std::string escapeHtml(std::string_view text);

// A complete German HTML page; `title` is escaped, `body` is HTML already.
std::string htmlPage(const std::string& title, const std::string& body);

}  // namespace devservice
