#pragma once

// Helpers shared by the fuzz targets: property checks that stop the run with a readable report,
// and the split of one input into several text fields.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* what,
                              const std::string& detail) {
    std::fprintf(stderr, "%s:%d: property violated: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();  // libFuzzer keeps the input as a crash
}

// The input as text fields separated by NUL bytes; the last field takes the rest, so there are
// always exactly n fields (missing ones empty).
inline std::vector<std::string> fields(const std::uint8_t* data, std::size_t size, std::size_t n) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> out;
    while (out.size() + 1 < n) {
        const auto nul = in.find('\0');
        if (nul == std::string_view::npos) break;
        out.emplace_back(in.substr(0, nul));
        in.remove_prefix(nul + 1);
    }
    out.emplace_back(in);
    out.resize(n);
    return out;
}

// All fields split at every NUL byte (no limit).
inline std::vector<std::string> allFields(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> out;
    for (;;) {
        const auto nul = in.find('\0');
        out.emplace_back(in.substr(0, nul));
        if (nul == std::string_view::npos) break;
        in.remove_prefix(nul + 1);
    }
    return out;
}

// Printable form of a text for reports: control bytes and non-ASCII as \xNN.
inline std::string show(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out + "\"";
}

}  // namespace fuzz

#define FUZZ_CHECK(cond, detail)                                        \
    do {                                                                \
        if (!(cond)) ::fuzz::fail(__FILE__, __LINE__, #cond, (detail)); \
    } while (0)
