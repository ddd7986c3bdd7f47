/*
 * Turns requests and answers into length-prefixed fields and back. Both encoders append fields
 * through put; both decoders cut the bytes with split, check the one-character codes and copy the
 * fields into strings. No field names travel with the bytes, so position alone gives a field its
 * meaning, and an encoder and its decoder must change together.
 */
#include "session/keyringwire.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace session::keyringwire {

namespace {

// The length goes out lowest byte first, whatever the machine's own byte order: a field of 300
// bytes starts with 2c 01 00 00.
void put(std::string& out, std::string_view field) {
    const auto n = static_cast<std::uint32_t>(field.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((n >> shift) & 0xff));
    out.append(field);
}

// Exactly `count` fields and nothing after them.
std::optional<std::vector<std::string_view>> split(std::string_view bytes, std::size_t count) {
    std::vector<std::string_view> fields;
    while (!bytes.empty()) {
        // Bytes left over after `count` fields are refused, and so are one to three bytes where a
        // length should start.
        if (bytes.size() < 4 || fields.size() == count) return std::nullopt;
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) {
            // Through unsigned char first: where char is signed, a byte of 0x80 or more would
            // otherwise set all the higher bits too.
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        }
        bytes.remove_prefix(4);
        if (n > bytes.size()) return std::nullopt;
        fields.push_back(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    if (fields.size() != count) return std::nullopt;
    return fields;
}

bool oneOf(std::string_view field, std::string_view allowed) {
    return field.size() == 1 && allowed.find(field[0]) != std::string_view::npos;
}

}  // namespace

std::string encode(const Request& request) {
    std::string out;
    put(out, std::string_view(reinterpret_cast<const char*>(&request.op), 1));
    put(out, std::to_string(request.limit.count()));
    put(out, request.service);
    put(out, request.user);
    put(out, request.secret);
    return out;
}

std::string encode(const Answer& answer) {
    std::string out;
    put(out, std::string_view(reinterpret_cast<const char*>(&answer.status), 1));
    put(out, answer.secret);
    put(out, std::to_string(static_cast<int>(answer.kind)));
    put(out, answer.detail);
    return out;
}

std::optional<Request> decodeRequest(std::string_view bytes) {
    const auto f = split(bytes, 5);
    if (!f || !oneOf((*f)[0], "gsr")) return std::nullopt;
    long long ms = 0;
    const std::string_view limit = (*f)[1];
    const auto [end, ec] = std::from_chars(limit.data(), limit.data() + limit.size(), ms);
    // The number must fill the field: "20x" stops before the end, an empty field gives an error
    // code, and "-5" parses but is refused as negative.
    if (ec != std::errc() || end != limit.data() + limit.size() || ms < 0) return std::nullopt;
    return Request{static_cast<Op>((*f)[0][0]), std::chrono::milliseconds(ms), std::string((*f)[2]),
                   std::string((*f)[3]), std::string((*f)[4])};
}

std::optional<Answer> decodeAnswer(std::string_view bytes) {
    const auto f = split(bytes, 4);
    if (!f || !oneOf((*f)[0], "onf") || !oneOf((*f)[2], "0123")) return std::nullopt;
    return Answer{static_cast<Status>((*f)[0][0]), std::string((*f)[1]),
                  static_cast<StoreFailure::Kind>((*f)[2][0] - '0'), std::string((*f)[3])};
}

}  // namespace session::keyringwire
