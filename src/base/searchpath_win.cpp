/*
 * Merges the machine's and the user's registry values with the process's own PATH and keeps the
 * result for later calls. Readers get the kept list, which is built on first use and again when
 * the process PATH differs from the one last merged. A change in the registry alone is picked up
 * only by a rebuild, which refreshSearchPath forces. One mutex covers the shared state on both
 * ways in, while the merge works on its arguments alone.
 */
#include "base/searchpath_win.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "base/searchpath.h"
#include "base/wide_win.h"

namespace base {

namespace {

constexpr wchar_t kMachineKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr wchar_t kUserKey[] = L"Environment";

std::wstring processPath() {
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(L"PATH", value.data(), size);
    // On success n leaves out the terminator and is below size; had the variable grown since the
    // first call, n would be the size needed, and the result is empty.
    value.resize(n < size ? n : 0);
    return value;
}

std::wstring expand(const std::wstring& s) {
    const DWORD size = ExpandEnvironmentStringsW(s.c_str(), nullptr, 0);
    if (size == 0) return s;
    std::wstring out(size, L'\0');
    const DWORD n = ExpandEnvironmentStringsW(s.c_str(), out.data(), size);
    // Here the count includes the terminator, hence n - 1.
    out.resize(n > 0 && n <= size ? n - 1 : 0);
    return out;
}

// The "Path" value of an Environment key, its %variables% expanded; empty when it is missing.
std::wstring registryPath(HKEY root, const wchar_t* key) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegGetValueW(root, key, L"Path", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type,
                     nullptr, &bytes) != ERROR_SUCCESS) {
        return {};
    }
    // One character more than reported, so the text ends in a null even if the stored value has
    // none; the cut at the first null drops the padding.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(root, key, L"Path", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type,
                     value.data(), &bytes) != ERROR_SUCCESS) {
        return {};
    }
    value.resize(wcsnlen(value.c_str(), value.size()));
    return type == REG_EXPAND_SZ ? expand(value) : value;
}

std::wstring comparable(std::wstring entry) {
    while (entry.size() > 1 && (entry.back() == L'\\' || entry.back() == L'/')) entry.pop_back();
    return entry;
}

// Shortened forms serve the comparison only: "C:\Git\" and "c:\git" match, yet the merge keeps
// whichever came first as it was written.
bool sameEntry(const std::wstring& a, const std::wstring& b) {
    const std::wstring x = comparable(a);
    const std::wstring y = comparable(b);
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(),
                                static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

struct State {
    std::mutex mutex;
    bool built = false;
    std::wstring ownPath;  // the process PATH the list was built with
    std::wstring merged;
};

State& state() {
    static State* s = new State;  // used by workers that may outlive static destruction
    return *s;
}

// The caller holds s.mutex.
void rebuild(State& s) {
    s.ownPath = processPath();
    s.merged = mergeSearchPath(registryPath(HKEY_LOCAL_MACHINE, kMachineKey),
                               registryPath(HKEY_CURRENT_USER, kUserKey), s.ownPath);
    s.built = true;
}

}  // namespace

std::wstring mergeSearchPath(const std::wstring& machine, const std::wstring& user,
                             const std::wstring& own) {
    std::vector<std::wstring> entries;
    for (const std::wstring* list : {&machine, &user, &own}) {
        std::size_t start = 0;
        // "<=" lets the last entry end the loop: in "A;;B" (size 4) start goes 0, 2, 3, then 5,
        // and the empty entry at 2 is skipped.
        while (start <= list->size()) {
            std::size_t end = list->find(L';', start);
            if (end == std::wstring::npos) end = list->size();
            std::wstring entry = list->substr(start, end - start);
            start = end + 1;
            if (entry.find_first_not_of(L" \t") == std::wstring::npos) continue;
            bool seen = false;
            for (const auto& e : entries) seen = seen || sameEntry(e, entry);
            if (!seen) entries.push_back(std::move(entry));
        }
    }
    std::wstring out;
    for (const auto& e : entries) {
        if (!out.empty()) out += L';';
        out += e;
    }
    return out;
}

std::wstring searchPathWide() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The program's own PATH only changes when a test sets it; then it counts at once.
    if (!s.built || processPath() != s.ownPath) rebuild(s);
    return s.merged;
}

std::string searchPath() {
    return toUtf8(searchPathWide());
}

void refreshSearchPath() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    rebuild(s);
}

}  // namespace base
