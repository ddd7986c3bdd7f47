/*
 * Decides whether opening a path would start something instead of showing it. RunsWhenOpened takes
 * the whole path, hands its last part to RunsWhenOpenedByName and asks the file system only when
 * the name gives no hit. The name check needs no file on disk: it compares the lower-cased suffix
 * with one fixed list. The first check that hits answers true.
 */
#include "browseropen/runsonopen.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace browseropen {

namespace {

// Handed to the default handler these start something instead of opening an editor.
constexpr std::string_view kRunnable[] = {"bat",        "cmd",
                                          "ps1",        "psm1",
                                          "js",         "jse",
                                          "vbs",        "vbe",
                                          "exe",        "lnk",
                                          "com",        "msi",
                                          "scr",        "wsf",
                                          "wsh",        "hta",
                                          "jar",        "py",
                                          "pyw",        "sh",
                                          "pif",        "cpl",
                                          "msc",        "reg",
                                          "url",        "scf",
                                          "inf",        "desktop",
                                          "appimage",   "application",
                                          "appref-ms",  "chm",
                                          "ws",         "vb",
                                          "msp",        "mst",
                                          "gadget",     "settingcontent-ms",
                                          "library-ms", "search-ms",
                                          "xbap",       "psc1",
                                          "command",    "terminal",
                                          "tool",       "app",
                                          "pkg"};

// Folds ASCII only, whatever the locale. The entries of kRunnable are lower case, so "BAT" has to
// become "bat" before the search; bytes above 127 pass unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return out;
}

// On Windows a path built from a plain std::string is read in the system's narrow code page;
// char8_t marks the bytes as UTF-8.
std::filesystem::path fromUtf8(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

}  // namespace

bool RunsWhenOpenedByName(std::string_view name) {
    // Windows drops trailing dots and spaces: "x.bat." is "x.bat".
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    // The last dot decides: "notes.txt.js" gives "js", "notes.js.txt" gives "txt". A leading dot
    // counts as well, so ".bat" is a hit.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string suffix = lower(name.substr(dot + 1));
    return std::find(std::begin(kRunnable), std::end(kRunnable), suffix) != std::end(kRunnable);
}

bool RunsWhenOpened(const std::string& path) {
    const std::filesystem::path p = fromUtf8(path);
    // Judging the last part alone keeps a dot in a folder name, as in "a.app/readme", from
    // counting as a suffix.
    const std::u8string name = p.filename().u8string();
    if (RunsWhenOpenedByName(std::string(name.begin(), name.end()))) return true;
    std::error_code ec;
    // A link is opened as what it points to.
    const auto link = std::filesystem::symlink_status(p, ec);
    if (!ec && std::filesystem::is_symlink(link)) return true;
#if defined(_WIN32)
    return false;  // Windows runs by type only, which the name rule covers
#else
    // An executable file with no known suffix may run.
    const auto st = std::filesystem::status(p, ec);
    // Folders usually carry execute bits to allow entering them, so only regular files may reach
    // the permission test.
    if (ec || !std::filesystem::is_regular_file(st)) return false;
    using std::filesystem::perms;
    // One execute bit for owner, group or others is enough: mode 0644 gives false, 0744 gives
    // true.
    return (st.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
           perms::none;
#endif
}

}  // namespace browseropen
