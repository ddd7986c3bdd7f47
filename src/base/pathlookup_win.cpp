#include <windows.h>

#include <vector>

#include "base/process.h"
#include "base/searchpath_win.h"
#include "base/wide_win.h"

// SearchPathW does not serve here: it finds extension-less files, searches the current folder
// and tries a single extension. The look-up below follows the command interpreter's rules
// instead: the folders of the search path in order, each with the extensions of PATHEXT in order.

namespace base {

namespace {

std::wstring envVar(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(n < size ? n : 0);
    return value;
}

std::vector<std::wstring> splitList(const std::wstring& list) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        std::wstring part = list.substr(start, end - start);
        // PATH entries may be quoted when they contain a ';' or blanks.
        if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"')
            part = part.substr(1, part.size() - 2);
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// "C:\dir" or "\\server\share"; not "\dir" or "C:dir", which depend on the current drive or folder.
bool isAbsolute(const std::wstring& p) {
    if (p.size() >= 3 && p[1] == L':' && isSeparator(p[2])) return true;
    return p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1]);
}

bool isFile(const std::wstring& path) {
    const DWORD attrs = GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool equalsIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> pathExtensions() {
    std::vector<std::wstring> exts;
    for (auto& e : splitList(envVar(L"PATHEXT"))) exts.push_back(e.front() == L'.' ? e : L"." + e);
    if (exts.empty()) exts = {L".COM", L".EXE", L".BAT", L".CMD"};
    return exts;
}

// The first existing file among `base` as is (only when its extension is one of exts) and
// `base` with each extension appended.
std::optional<std::wstring> findWithExtensions(const std::wstring& base,
                                               const std::vector<std::wstring>& exts) {
    const std::size_t dot = base.find_last_of(L".\\/");
    if (dot != std::wstring::npos && base[dot] == L'.') {
        const std::wstring ext = base.substr(dot);
        for (const auto& e : exts) {
            if (equalsIgnoringCase(ext, e)) {
                if (isFile(base)) return base;
                break;
            }
        }
    }
    for (const auto& e : exts) {
        std::wstring candidate = base + e;
        if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> lookPath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    const std::wstring wname = toWide(name);
    const auto exts = pathExtensions();
    if (wname.find_first_of(L"\\/:") != std::wstring::npos) {
        if (!isAbsolute(wname)) return std::nullopt;
        if (auto found = findWithExtensions(wname, exts)) return toUtf8(*found);
        return std::nullopt;
    }
    for (const auto& dir : splitList(searchPathWide())) {
        // Relative entries such as "." would mean the current folder: never searched.
        if (!isAbsolute(dir)) continue;
        const std::wstring base = isSeparator(dir.back()) ? dir + wname : dir + L"\\" + wname;
        if (auto found = findWithExtensions(base, exts)) return toUtf8(*found);
    }
    return std::nullopt;
}

}  // namespace base
