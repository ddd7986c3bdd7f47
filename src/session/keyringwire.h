#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "session/credstore.h"

// What the app and tidewillow-keyring say to each other over the helper's standard input and
// output: one request in, one answer out. Every field is a 4-byte little-endian length and then
// its bytes, so names and secrets may hold any byte. Nothing secret ever goes on a command line.
namespace session::keyringwire {

// Far above any real message (MaxSecretBytes plus names): a reader stops there.
inline constexpr std::size_t MaxMessageBytes = 64 * 1024;

enum class Op : char { Get = 'g', Set = 's', Remove = 'r' };

struct Request {
    Op op = Op::Get;
    std::chrono::milliseconds limit{0};
    std::string service;
    std::string user;
    std::string secret;  // Set only
};

enum class Status : char { Ok = 'o', NotFound = 'n', Failed = 'f' };

struct Answer {
    Status status = Status::Ok;
    std::string secret;  // Get only
    // Failed only: one of the Secret Service kinds (not SystemCall).
    StoreFailure::Kind kind = StoreFailure::Kind::Keyring;
    std::string detail;
};

std::string encode(const Request& request);
std::string encode(const Answer& answer);
// Empty when the bytes are not exactly one well-formed message.
std::optional<Request> decodeRequest(std::string_view bytes);
std::optional<Answer> decodeAnswer(std::string_view bytes);

}  // namespace session::keyringwire
