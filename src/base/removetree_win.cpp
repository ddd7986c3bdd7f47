#include <windows.h>

#include <string>

#include "base/removetree.h"

namespace base {

namespace {

std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// Extended-length form, so a deep clone (node_modules, long branch names) is no obstacle.
std::wstring longForm(const std::filesystem::path& p) {
    std::error_code ec;  // never throws: the removal runs from destructors
    std::filesystem::path full = std::filesystem::absolute(p, ec);
    if (ec) full = p;
    std::wstring s = full.make_preferred().wstring();
    if (!full.is_absolute()) return s;
    if (s.starts_with(LR"(\\?\)")) return s;
    if (s.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + s.substr(2);
    return LR"(\\?\)" + s;
}

// Clears the read-only bit of the entry itself: opened as a reparse point, so a link's target
// keeps its attributes.
void makeWritable(const std::wstring& path, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return;
    HANDLE h = CreateFileW(
        path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;  // the delete below reports the failure
    FILE_BASIC_INFO info{};                 // zero times: left as they are
    info.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info);
    CloseHandle(h);
}

void keepFirst(std::error_code& first, std::error_code ec) {
    if (!first) first = ec;
}

void removeEntry(const std::wstring& path, DWORD attributes, std::error_code& first);

void removeChildren(const std::wstring& dir, std::error_code& first) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) keepFirst(first, lastError());
        return;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        removeEntry(dir + L"\\" + name, data.dwFileAttributes, first);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

void removeEntry(const std::wstring& path, DWORD attributes, std::error_code& first) {
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    // A junction or a link is a folder or file entry of its own; never descend through it.
    if (folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) removeChildren(path, first);
    makeWritable(path, attributes);
    if (!(folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()))) {
        keepFirst(first, lastError());
    }
}

}  // namespace

std::error_code removeTree(const std::filesystem::path& root) {
    std::error_code ec;
    const std::wstring path = longForm(root);
    // The attributes of the entry itself, also when it is a link.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return {};
        return {static_cast<int>(err), std::system_category()};
    }
    removeEntry(path, attributes, ec);
    return ec;
}

}  // namespace base
