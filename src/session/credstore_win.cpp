/*
 * Keeps secrets in the Windows Credential Manager and translates its failures into the store's
 * errors. Reading, writing and deleting build the same target name from service and user, so an
 * entry written by one is found by the others. Names are converted to UTF-16 for the system calls,
 * while the secret passes through as plain bytes. The store itself holds no state.
 */
#include "session/credstore_win.h"

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

namespace session {

namespace {

// Converts in two passes: the first has no buffer and returns the length needed, the second fills
// the string. As the length is passed in, no terminator is counted: "abc" gives n = 3.
std::wstring toWide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// The same two passes the other way; a length of 0, as from a failed FormatMessageW, gives an
// empty string.
std::string toUtf8(const wchar_t* w, int length) {
    if (length <= 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, length, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, length, s.data(), n, nullptr, nullptr);
    return s;
}

// "CredWriteW failed: <the system's text> (error <code>)"
base::Error systemError(const char* call, DWORD code) {
    wchar_t* text = nullptr;
    // The system allocates the text, so LocalFree has to release it. Inserts are ignored because
    // no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = toUtf8(text, static_cast<int>(length));
    LocalFree(text);
    // System messages end in a full stop and a line break; "Access is denied.\r\n" is cut to
    // "Access is denied" so that the error code can follow on the same line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    std::string result = std::string(call) + " failed: ";
    if (!message.empty()) result += message + " ";
    result += "(error " + std::to_string(code) + ")";
    // The message is moved only here, after result has taken its copy.
    return base::Error::withPayload(
        std::move(result),
        StoreFailure{StoreFailure::Kind::SystemCall, call, std::move(message), code});
}

std::wstring targetName(const std::string& service, const std::string& user) {
    return toWide(service + ":" + user);
}

}  // namespace

base::Result<std::string> WinCredentialStore::get(const std::string& service,
                                                  const std::string& user) {
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(targetName(service, user).c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
        // Read at once, before another system call can replace it.
        const DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND) return ErrNotFound;
        return systemError("CredReadW", code);
    }
    std::string secret;
    // The blob has no terminator, so its size alone says where the secret ends.
    if (cred->CredentialBlobSize > 0) {
        secret.assign(reinterpret_cast<const char*>(cred->CredentialBlob),
                      cred->CredentialBlobSize);
    }
    // CredReadW allocated the entry; secret holds its own copy by now.
    CredFree(cred);
    return secret;
}

base::Error WinCredentialStore::set(const std::string& service, const std::string& user,
                                    const std::string& secret) {
    if (base::Error err = checkSetLimits(service, secret)) return err;
    // CREDENTIALW takes pointers to non-const text, so these strings must be writable and live
    // until CredWriteW returns.
    std::wstring target = targetName(service, user);
    std::wstring userName = toWide(user);
    wchar_t empty[] = L"";

    CREDENTIALW cred{};
    cred.Flags = 0;
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = target.data();
    cred.Comment = empty;
    // The bytes as they are, without terminator and without conversion to UTF-16.
    cred.CredentialBlobSize = static_cast<DWORD>(secret.size());
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    // The entry outlasts the logon session but stays on this computer.
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    cred.AttributeCount = 0;
    cred.Attributes = nullptr;
    cred.TargetAlias = empty;
    cred.UserName = userName.data();
    if (!CredWriteW(&cred, 0)) return systemError("CredWriteW", GetLastError());
    return {};
}

base::Error WinCredentialStore::remove(const std::string& service, const std::string& user) {
    // Reading first gives ErrNotFound for a missing entry; any other read failure is returned too,
    // and nothing is deleted.
    if (auto existing = get(service, user); !existing.ok()) return existing.error();
    if (!CredDeleteW(targetName(service, user).c_str(), CRED_TYPE_GENERIC, 0)) {
        return systemError("CredDeleteW", GetLastError());
    }
    return {};
}

}  // namespace session
