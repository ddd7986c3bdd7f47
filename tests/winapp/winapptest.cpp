/*
 * Reads back what the app left in the registry and in files, and builds the paths the tests start
 * from.
 */
#include "winapp/winapptest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace winapptest {

std::optional<std::wstring> registryString(const std::wstring& key, const std::wstring& name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size is in bytes and includes the terminator: "wt" reports 6, which makes 3 characters,
    // and the loop below trims it to 2. A stored empty string ends up as "", not nullopt.
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                     value.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

std::optional<std::string> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll().toStdString();
}

QString childProgram() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/tw_winchild.exe"));
}

QString trickyFolder(const QTemporaryDir& base, const QString& name) {
    // "Profil" becomes "Profil ä & b^c (1)": blanks, "&", "^" and parentheses are special to cmd,
    // and the umlaut shows encoding mistakes.
    const QString path = QDir(base.path()).filePath(name + QStringLiteral(" \u00E4 & b^c (1)"));
    QDir().mkpath(path);
    return QDir::toNativeSeparators(path);
}

}  // namespace winapptest
