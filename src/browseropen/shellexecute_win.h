#pragma once

#include <windows.h>

namespace browseropen {

// The shell call Open makes, with ShellExecuteW's signature.
using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// Replaces the shell call (tests watch what Open hands over); returns the previous one.
ShellExecuteFn setShellExecute(ShellExecuteFn fn);

}  // namespace browseropen
