#pragma once

// The process's resident memory as Linux reports it in /proc/self/status.
namespace hostile {

// Resident memory now, in KiB.
long residentKiB();
// The most resident memory since the last resetPeak(), in KiB.
long peakKiB();
// Starts a new peak at the current resident memory.
void resetPeak();

// Whether a sanitizer runtime is linked in: its shadow memory and quarantine make resident
// memory say nothing about the program's own use.
constexpr bool underSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace hostile
