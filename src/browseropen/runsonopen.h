// Which files the default handler would run instead of showing: those are never handed to Open.
#pragma once

#include <string>
#include <string_view>

namespace browseropen {

// True for a file name whose type starts something when opened (scripts, programs, shortcuts,
// installers), in any case and with the trailing dots and blanks Windows drops ("x.bat.").
bool RunsWhenOpenedByName(std::string_view fileName);

// The name rule, and also a link (opened as what it points to) and, outside Windows, a file
// marked executable. path is UTF-8.
bool RunsWhenOpened(const std::string& path);

}  // namespace browseropen
