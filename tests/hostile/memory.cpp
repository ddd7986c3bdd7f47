#include "memory.h"

#include <malloc.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace hostile {

namespace {

long statusField(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    throw std::runtime_error("no " + name + " in /proc/self/status");
}

}  // namespace

long residentKiB() {
    return statusField("VmRSS");
}

long peakKiB() {
    return statusField("VmHWM");
}

void resetPeak() {
    // Hand memory freed earlier back to the system first: the allocator would otherwise keep it
    // resident and hide growth below the old peak.
    malloc_trim(0);
    // "5" resets the peak resident size to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace hostile
