// Removing a failed clone's folder on Windows: git's pack files are read-only there, and a link
// inside the folder must not lead the removal out of it.
#include <gtest/gtest.h>

#include <windows.h>
// after windows.h, which it builds on
#include <winioctl.h>

#include <cstring>

#include "base/removetree.h"
#include "win/wintestsupport.h"

namespace {

namespace fs = std::filesystem;

void makeReadOnly(const fs::path& p) {
    ASSERT_TRUE(
        SetFileAttributesW(p.c_str(), GetFileAttributesW(p.c_str()) | FILE_ATTRIBUTE_READONLY));
}

bool readOnly(const fs::path& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// A junction (mount point) at `link` to the folder `target`, as mklink /J makes it.
bool makeJunction(const fs::path& link, const fs::path& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const std::wstring subst = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    const auto substBytes = static_cast<USHORT>(subst.size() * sizeof(wchar_t));
    const auto printBytes = static_cast<USHORT>(print.size() * sizeof(wchar_t));
    // ReparseTag, ReparseDataLength, Reserved, then the mount point's four offsets and lengths.
    std::vector<char> buf(8 + 8 + substBytes + printBytes + 2 * sizeof(wchar_t), 0);
    auto put16 = [&](std::size_t at, USHORT v) { std::memcpy(buf.data() + at, &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buf.data(), &tag, 4);
    put16(4, static_cast<USHORT>(buf.size() - 8));
    put16(8, 0);
    put16(10, substBytes);
    put16(12, static_cast<USHORT>(substBytes + sizeof(wchar_t)));
    put16(14, printBytes);
    std::memcpy(buf.data() + 16, subst.data(), substBytes);
    std::memcpy(buf.data() + 16 + substBytes + sizeof(wchar_t), print.data(), printBytes);
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(),
                                    static_cast<DWORD>(buf.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(h);
    return ok;
}

// Read-only files and folders as git leaves them: what the library offers stops at them.
TEST(RemoveTreeWin, ReadOnlyPackFilesAndFoldersGo) {
    wintest::TempDir dir;
    const fs::path clone = dir.path() / L"projekt";
    const fs::path pack = dir.touch(L"projekt/.git/objects/pack/pack-1.pack", "PACK");
    const fs::path idx = dir.touch(L"projekt/.git/objects/pack/pack-1.idx", "idx");
    const fs::path loose = dir.touch(L"projekt/.git/objects/ab/cdef", "blob");
    const fs::path work = dir.touch(L"projekt/Überblick.md", "# Hallo");
    for (const auto& p : {pack, idx, loose, work}) makeReadOnly(p);
    makeReadOnly(clone / L".git" / L"objects");

    std::error_code stdEc;
    fs::remove_all(clone, stdEc);
    ASSERT_TRUE(fs::exists(pack)) << "remove_all managed alone; the test shows nothing";

    EXPECT_FALSE(base::removeTree(clone));
    EXPECT_FALSE(fs::exists(fs::symlink_status(clone)));
    EXPECT_FALSE(base::removeTree(dir.path() / L"gibt-es-nicht")) << "a missing path is no error";
}

// A junction or link inside the folder, or the folder itself being one, goes as a link: the
// target keeps its content and its read-only bit.
TEST(RemoveTreeWin, LinksGoAsLinksAndTheirTargetsStay) {
    wintest::TempDir dir;
    const fs::path outside = dir.touch(L"draußen/behalten.txt", "bleibt");
    makeReadOnly(outside);
    const fs::path clone = dir.path() / L"projekt";
    const fs::path pack = dir.touch(L"projekt/.git/objects/pack/pack-1.pack", "PACK");
    makeReadOnly(pack);
    if (!makeJunction(clone / L"junction", outside.parent_path())) {
        const DWORD err = GetLastError();
        SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
        base::removeTree(clone);
        GTEST_SKIP() << "this system makes no junctions (error " << err << ")";
    }
    CreateSymbolicLinkW((clone / L"datei-link").c_str(), outside.c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    ASSERT_TRUE(fs::exists(clone / L"junction" / L"behalten.txt"));
    ASSERT_TRUE(makeJunction(dir.path() / L"klon-link", outside.parent_path()));

    EXPECT_FALSE(base::removeTree(clone));
    EXPECT_FALSE(base::removeTree(dir.path() / L"klon-link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(clone)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / L"klon-link")));
    EXPECT_TRUE(fs::exists(outside)) << "a link was followed out of the folder";
    EXPECT_TRUE(readOnly(outside)) << "a link's target lost its read-only bit";

    SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
