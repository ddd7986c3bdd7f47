#include "base/envblock_win.h"

#include <windows.h>

#include <cwchar>
#include <map>

#include "base/wide_win.h"

namespace base {

namespace {

struct IgnoreCaseLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                    static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
    }
};

}  // namespace

std::wstring environmentBlock(const wchar_t* inherited,
                              const std::vector<std::pair<std::string, std::string>>& entries) {
    // name → "name=value", in the order Windows wants.
    std::map<std::wstring, std::wstring, IgnoreCaseLess> sorted;
    for (const wchar_t* p = inherited; p && *p; p += std::wcslen(p) + 1) {
        std::wstring entry(p);
        // Names such as "=C:" (the current folder of a drive) start with '='.
        const std::size_t eq = entry.find(L'=', 1);
        if (eq == std::wstring::npos) continue;
        sorted[entry.substr(0, eq)] = std::move(entry);
    }
    for (const auto& [name, value] : entries) {
        const std::wstring wname = toWide(name);
        sorted.erase(wname);
        sorted.emplace(wname, wname + L"=" + toWide(value));
    }
    std::wstring block;
    for (const auto& [name, entry] : sorted) {
        block += entry;
        block += L'\0';
    }
    // An empty block still needs its two terminating zeros.
    if (sorted.empty()) block += L'\0';
    block += L'\0';
    return block;
}

}  // namespace base
