#include <windows.h>

#include <cerrno>

#include "base/errortext.h"
#include "base/wide_win.h"

namespace base {

namespace {

// The C runtime turns Windows' codes into errno values; back to the nearest Windows code, so
// the text comes from Windows in the user's language.
DWORD windowsCode(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOENT:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTDIR:
            return ERROR_DIRECTORY;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EINVAL:
            return ERROR_INVALID_NAME;
        case EBUSY:
            return ERROR_BUSY;
        default:
            return 0;
    }
}

}  // namespace

std::string errorText(const std::error_code& ec) {
    if (ec.category() == std::system_category()) {
        return systemErrorText(static_cast<DWORD>(ec.value()));
    }
    if (ec.category() == std::generic_category()) {
        if (const DWORD code = windowsCode(ec.value())) return systemErrorText(code);
    }
    return ec.message();
}

}  // namespace base
