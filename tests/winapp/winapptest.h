#pragma once

// Helpers for the tests of the app's Windows paths (Qt + Win32, run under Wine).
#include <windows.h>

#include <optional>
#include <string>

#include <QString>
#include <QTemporaryDir>

namespace winapptest {

// A REG_SZ value under HKEY_CURRENT_USER, or nothing when absent or of another type.
std::optional<std::wstring> registryString(const std::wstring& key, const std::wstring& name);

// The whole file as UTF-8 text, or nothing while it does not exist.
std::optional<std::string> readFile(const QString& path);

// The full path of the child program the tests start (beside the test program).
QString childProgram();

// A new temporary folder whose name makes cmd misread anything not quoted its way.
QString trickyFolder(const QTemporaryDir& base, const QString& name);

}  // namespace winapptest
