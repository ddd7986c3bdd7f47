#include "base/consoletext_win.h"

#include <windows.h>

#include "base/wide_win.h"

namespace base {

std::string consoleTextAsUtf8(std::string bytes) {
    if (bytes.empty()) return bytes;
    const int size = static_cast<int>(bytes.size());
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0) > 0) {
        return bytes;
    }
    // A program with a window has no console; its children write in the system's OEM code page.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0 || codePage == CP_UTF8) codePage = GetOEMCP();
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return bytes;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), n);
    return toUtf8(wide);
}

}  // namespace base
