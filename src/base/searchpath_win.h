#pragma once

#include <string>

namespace base {

// The search path as lookPath and the process start use it (see searchpath.h).
std::wstring searchPathWide();

// The search path from its three parts, each a ";" list: the machine's entries, the user's, then
// the program's own ones not already present. Empty entries and repeats (compared without regard
// to case or a trailing "\") are left out.
std::wstring mergeSearchPath(const std::wstring& machine, const std::wstring& user,
                             const std::wstring& own);

}  // namespace base
