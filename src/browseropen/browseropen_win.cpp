// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <atomic>
#include <string>
#include <utility>

#include "base/wide_win.h"
#include "browseropen/browseropen.h"
#include "browseropen/shellexecute_win.h"

namespace browseropen {

namespace {

std::atomic<ShellExecuteFn> shellExecute{&::ShellExecuteW};

// ShellExecuteW reports failure as a value of 32 or less: some are Win32 error codes, the
// others its own SE_ERR_ values, which the system has no texts for.
base::Error shellError(INT_PTR code) {
    using R = Refused::Reason;
    Refused refused;
    switch (code) {
        case 0:
            refused.reason = R::OutOfMemory;
            break;
        case SE_ERR_SHARE:
            refused.reason = R::SharingViolation;
            break;
        case SE_ERR_ASSOCINCOMPLETE:
        case SE_ERR_NOASSOC:
            refused.reason = R::NoAssociation;
            break;
        case SE_ERR_DDETIMEOUT:
        case SE_ERR_DDEFAIL:
        case SE_ERR_DDEBUSY:
            refused.reason = R::NotResponding;
            break;
        case SE_ERR_DLLNOTFOUND:
            refused.reason = R::LibraryMissing;
            break;
        default:
            refused.systemCode = static_cast<unsigned long>(code);
            refused.systemText = base::systemMessage(static_cast<DWORD>(code));
    }
    return base::Error::withPayload(
        "ShellExecuteW refused the request (" + std::to_string(code) + ")", std::move(refused));
}

}  // namespace

ShellExecuteFn setShellExecute(ShellExecuteFn fn) {
    return shellExecute.exchange(fn);
}

base::Error Open(const std::string& target) {
    const std::wstring wide = base::toWide(target);
    // Shell handlers may use COM; this thread may not have it yet (the sign-in worker).
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result =
        shellExecute.load()(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    const auto code = reinterpret_cast<INT_PTR>(result);
    if (code > 32) return {};
    return shellError(code);
}

}  // namespace browseropen
