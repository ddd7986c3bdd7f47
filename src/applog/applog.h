// applog: the support log: one redaction for every line, rotating files, a writer thread.
// Named for what it keeps: the application's log.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

// The support log: a few rotating files of English lines that a user can send when something
// went wrong. Every line passes redact() before it reaches a file, and writing only queues the
// line: a writer thread of its own does the rest, so no caller ever waits for the disk.
namespace applog {

// About this much per file, and this many files (the current one and two older ones).
inline constexpr std::size_t kFileLimit = 1024 * 1024;
inline constexpr int kFiles = 3;
// A longer line (git's output of a failed run can be long) is cut here.
inline constexpr std::size_t kLineLimit = 8 * 1024;

// The line without secrets: bearer tokens and Authorization headers, passwords, tokens and
// codes in key=value or JSON form, a URL's user-info, the service's token and sign-in code forms.
std::string redact(std::string_view line);

// The folder of the application's log, AppLocalDataLocation/logs (needs the application name).
QString defaultFolder();

// Starts writing into `folder` (made by the writer when it first writes); lines written before
// are kept and written then. A second call moves to the new folder.
void start(const QString& folder);
// Writes what is queued and stops the writer (at program end; tests).
void stop();
// Waits up to `wait` until every line queued so far is in the file (before the log is read);
// false when the writer did not get there in time.
bool flush(std::chrono::milliseconds wait);
// The folder written to; empty before start().
QString folder();

// Queues one line (any thread); it is stamped with the time now.
void write(std::string_view line);
// The same with a level word in front, for the usual cases.
void info(std::string_view line);
void error(std::string_view line);

// The last n lines of the log, oldest first, across the files (already redacted when written;
// passed through redact() again in case a file was written by an older version). Blocks on the
// disk: for worker threads.
std::vector<std::string> tail(const QString& folder, std::size_t n);

// The file names, newest first: tidewillow.log, tidewillow.1.log, tidewillow.2.log.
std::vector<QString> fileNames();

}  // namespace applog

namespace base {
class Error;
}

namespace applog {

// An error for the log: its message and, for an answer of the service, status and code.
std::string describe(const base::Error& err);

}  // namespace applog
