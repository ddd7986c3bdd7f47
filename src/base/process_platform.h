#pragma once

// The per-platform halves of process.h: they get the program already looked up on PATH.

#include <chrono>
#include <mutex>
#include <string>

#include "base/process.h"

namespace base::platform {

RunOutput runProgram(const Context& ctx, const std::string& path, const Command& cmd,
                     const RunOptions& options);
Error startProgram(const std::string& path, const Command& cmd);

// The errors both platforms use. systemCode: the Windows error code behind an empty reason.
Error startFailed(const std::string& reason, unsigned long systemCode = 0);
Error exitedWith(long long status);

// Text that keeps its first and last kKeptOutputBytes, with a marker between them for the part
// left out. Never cuts through a UTF-8 sequence.
class CappedText {
  public:
    explicit CappedText(std::size_t limit = kKeptOutputBytes) : limit_(limit) {}
    void append(const char* data, std::size_t n);
    std::string text() const;

  private:
    std::string head_;
    std::string tail_;
    std::size_t dropped_ = 0;
    std::size_t limit_;
};

// Gathers what a child writes, from any thread, and hands standard error to the caller's
// callback on the caller's thread (deliver()).
class OutputCollector {
  public:
    using Clock = std::chrono::steady_clock;

    explicit OutputCollector(const RunOptions& options);

    void add(bool isError, const char* data, std::size_t n);
    // Calls onStandardError with whatever arrived since the last call.
    void deliver();
    // True when a silence limit is set and nothing has arrived for longer than it.
    bool silentTooLong() const;
    // Delivers the rest and fills the three texts of out.
    void finish(RunOutput& out);

  private:
    const RunOptions& options_;
    mutable std::mutex mutex_;
    CappedText merged_, out_, err_;
    std::string pending_;
    Clock::time_point lastActivity_;
};

}  // namespace base::platform
