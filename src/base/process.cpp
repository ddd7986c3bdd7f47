/*
 * Looks up a command's program and passes it to the platform's runner, and supplies what the
 * runners share: errors with typed payloads and the gathering of the child's output. Pieces of
 * output enter through add() under a mutex, possibly from several threads. The thread that runs
 * the command calls deliver() while it waits and finish() after the last add().
 */
#include "base/process_platform.h"

namespace base {

const Error ErrSilent = Error::make("program silent for too long");
const Error ErrCrashed = Error::make("program crashed");

Error notFoundError(const std::string& name) {
    return Error::withPayload("program \"" + name + "\" not found on the search path",
                              ProgramNotFound{name});
}

RunOutput run(const Context& ctx, const Command& cmd, const RunOptions& options) {
    if (Error e = ctx.err()) return {{}, {}, {}, e, {}};
    const auto path = lookPath(cmd.program);
    if (!path) return {{}, {}, {}, notFoundError(cmd.program), {}};
    return platform::runProgram(ctx, *path, cmd, options);
}

Error startDetached(const Command& cmd) {
    const auto path = lookPath(cmd.program);
    if (!path) return notFoundError(cmd.program);
    return platform::startProgram(*path, cmd);
}

namespace platform {

Error startFailed(const std::string& reason, unsigned long systemCode) {
    // The number stands in for missing words in the message, while the payload keeps the reason
    // empty so callers can tell. An empty reason with code 5 reads "error 5".
    const std::string said = reason.empty() ? "error " + std::to_string(systemCode) : reason;
    return Error::withPayload("program could not be started: " + said,
                              ProgramNotStarted{reason, systemCode});
}

Error exitedWith(long long status) {
    return Error::withPayload("program exited with status " + std::to_string(status),
                              ProgramExited{status});
}

namespace {

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of the longest prefix of s (at most limit bytes) that ends on a character border.
std::size_t utf8Prefix(const std::string& s, std::size_t limit) {
    if (s.size() <= limit) return s.size();
    // Steps back to the first byte of the character that crosses the limit. With limit 4, "abc€"
    // (6 bytes) gives 3, so the whole "€" goes to the tail.
    std::size_t n = limit;
    while (n > 0 && continuationByte(s[n])) --n;
    return n;
}

}  // namespace

void CappedText::append(const char* data, std::size_t n) {
    // Once anything has gone to the tail the head is closed, even if it ended a few bytes short of
    // the limit; later text put there would be out of order.
    if (head_.size() < limit_ && tail_.empty() && dropped_ == 0) {
        head_.append(data, n);
        if (head_.size() <= limit_) return;
        const std::size_t keep = utf8Prefix(head_, limit_);
        tail_ = head_.substr(keep);
        head_.resize(keep);
    } else {
        tail_.append(data, n);
    }
    // Trimmed in batches, so a stream of small pieces does not move the tail every time.
    if (tail_.size() > 2 * limit_) {
        std::size_t cut = tail_.size() - limit_;
        while (cut < tail_.size() && continuationByte(tail_[cut])) ++cut;
        dropped_ += cut;
        tail_.erase(0, cut);
    }
}

std::string CappedText::text() const {
    if (tail_.size() <= limit_ && dropped_ == 0) return head_ + tail_;
    // The tail may hold up to twice the limit between trims, so the surplus is cut here and
    // counted. With limit 4, "abcdefghij" gives "abcd", a marker for 2 bytes, and "ghij".
    std::size_t cut = tail_.size() > limit_ ? tail_.size() - limit_ : 0;
    while (cut < tail_.size() && continuationByte(tail_[cut])) ++cut;
    return head_ + "\n[… " + std::to_string(dropped_ + cut) + " bytes left out …]\n" +
           tail_.substr(cut);
}

// Holds a reference to options, which must outlive the collector. The silence clock starts here,
// so a child that never writes is measured from this moment.
OutputCollector::OutputCollector(const RunOptions& options)
    : options_(options), out_(options.keptStandardOutput), lastActivity_(Clock::now()) {}

void OutputCollector::add(bool isError, const char* data, std::size_t n) {
    // An empty read must not count as activity: a polling caller would otherwise renew
    // lastActivity_ each time and the silence limit would never be reached.
    if (n == 0) return;
    std::lock_guard lock(mutex_);
    lastActivity_ = Clock::now();
    merged_.append(data, n);
    (isError ? err_ : out_).append(data, n);
    if (isError && options_.onStandardError) {
        pending_.append(data, n);
        // A caller that falls behind only needs the latest state.
        if (pending_.size() > 2 * kKeptOutputBytes)
            pending_.erase(0, pending_.size() - kKeptOutputBytes);
    }
}

void OutputCollector::deliver() {
    std::string chunk;
    {
        std::lock_guard lock(mutex_);
        chunk.swap(pending_);
    }
    // Called after the lock is released, so a slow callback does not hold up threads in add().
    if (!chunk.empty() && options_.onStandardError) options_.onStandardError(chunk);
}

bool OutputCollector::silentTooLong() const {
    if (!options_.silenceLimit) return false;
    std::lock_guard lock(mutex_);
    return Clock::now() - lastActivity_ > *options_.silenceLimit;
}

void OutputCollector::finish(RunOutput& out) {
    // Must come before the lock: deliver() takes the same non-recursive mutex.
    deliver();
    std::lock_guard lock(mutex_);
    out.output = merged_.text();
    out.standardOutput = out_.text();
    out.standardError = err_.text();
}

}  // namespace platform

}  // namespace base
