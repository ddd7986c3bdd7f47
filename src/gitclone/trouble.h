#pragma once

#include <optional>
#include <string>

namespace gitclone {

enum class Step;

// What went wrong when git failed, as far as a user can act on it. Read from the parts of git's
// output that do not depend on the user's language (curl's English texts, HTTP status codes,
// error codes, "remote:" lines) and from git's own texts in English and German.
enum class Trouble {
    None,                // nothing this list knows: git's words alone
    Offline,             // the server was not reached: name not resolved, refused, timed out
    ConnectionLost,      // the connection broke off during the transfer
    ServiceUnavailable,  // the service answered 5xx
    SignInPage,          // a web page answered instead of git (a network's sign-in page)
    AccessDenied,        // 401/403: the login was refused
    ProxyLogin,          // a proxy wants a login (407)
    Certificate,         // the server's certificate is not trusted (TLS inspection)
    UploadRefused,       // the service refused the upload (a hook, a protected branch, a size)
    DiskFull,            // no space left on the drive
    FileInUse,           // Windows: another program holds a file open; subject: the file
    InvalidFileName,     // Windows: the project has a file name Windows cannot store; subject
    RevocationCheck,     // Windows (schannel): the certificate's revocation could not be checked
};

struct Diagnosis {
    Trouble trouble = Trouble::None;
    // The file the trouble is about (FileInUse, InvalidFileName), as git wrote it.
    std::string subject = {};
};

// Reads git's combined output of a failed run of `step`. exitStatus: git's, when it exited.
Diagnosis Diagnose(Step step, const std::string& output, std::optional<long long> exitStatus);

// A transfer that only reads (clone, fetch) and failed this way may be tried once more.
bool Transient(Trouble trouble);

}  // namespace gitclone
