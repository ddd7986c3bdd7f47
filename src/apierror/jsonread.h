#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"
#include "httpclient/client.h"

// How every answer of the service is read, in one place for every record:
// - one JSON value is read from the start of the body; whatever follows it is ignored;
// - keys match without regard to ASCII letter case, an exact match winning; of several keys that
//   match alike, the last one sent wins;
// - keys a record does not name are ignored, at any depth;
// - a missing key or null leaves the field empty (text) or 0 (whole number);
// - a value of the wrong JSON type (text for a number, a fraction or exponent for a whole number,
//   a number for text) fails the whole reading, as do an empty body and one that is not JSON;
// - the reading costs time in proportion to the body, refuses nesting deeper than kMaxDepth and
//   more than kMaxValues values, and stops when the request's time is up.
namespace apierror {

// Keeps the order of the keys as sent, which decides between keys equal but for case. Objects
// read here keep every key as sent, a repeated one too; look values up with member() only.
using Json = nlohmann::ordered_json;

// The most arrays and objects open at once. The service's records nest three deep; the limit
// keeps a body of brackets from costing memory and time far beyond its size.
inline constexpr std::size_t kMaxDepth = 128;
// The most values (of any kind, containers included) one answer may hold. Each costs up to some
// 80 bytes in the tree, so a body of 4 MiB of "" or {} would otherwise take 150 MB and more. A
// real answer holds a few values per record; 4 MiB of real records come to under 200000.
inline constexpr std::size_t kMaxValues = 500000;
// The most elements a list of records may have. A real record takes well over 40 bytes, so no
// list that fits the body limit comes near; a list of empty ones ("[{},{},…]") would otherwise
// cost some 200 bytes of records for each 3 bytes of body.
inline constexpr std::size_t kMaxListItems = 100000;

// What a JSON value is, or what a record expected in its place.
enum class Shape { Null, Object, List, Text, Boolean, Whole, Whole64, Fraction, Unknown };

// The payload of every reading error, so callers can tell it from a transport error; ui words
// it for the user.
struct ReadingError {
    enum class Kind {
        Empty,          // nothing but blanks
        Syntax,         // not JSON
        SyntaxAt,       // not JSON from byte `number` on
        NumberRange,    // a number beyond what a double holds
        TooDeep,        // nested deeper than `number` (kMaxDepth)
        TooManyValues,  // more than `number` values (kMaxValues)
        TooLarge,       // cut off at the client's limit of `number` bytes
        WrongType,      // `path` holds `got` where `expected` was asked for
        TooManyItems,   // the list at `path` has more than `number` elements
    };
    Kind kind = Kind::Syntax;
    std::string path;  // "" for the answer itself
    Shape expected = Shape::Unknown;
    Shape got = Shape::Unknown;
    std::uint64_t number = 0;
    std::string detail;  // the same in English, for the log
};

// The payload of a reading that stopped because the request ended: the cause is the context's
// error or httpclient::ErrTimeout.
struct ReadingStopped {};

// The first JSON value of body. Fails when the body is empty, does not start with JSON, nests
// deeper than kMaxDepth or holds more than kMaxValues values. The second form also stops once ctx
// ends (with ctx's error) or the deadline passes (with httpclient::ErrTimeout), each wrapped in
// an error carrying ReadingStopped.
base::Result<Json> parseFirstValue(std::string_view body);
base::Result<Json> parseFirstValue(std::string_view body, const base::Context& ctx,
                                   base::Context::Clock::time_point deadline);

// The value under key in an object: the exact key if present, otherwise the last key that differs
// only in letter case. nullptr when v is not an object or has no such key.
const Json* member(const Json& v, std::string_view key);

// Reads the fields of one record from a JSON object. The first failure is kept and every later
// call does nothing, so a record is read by a chain of calls and one look at error().
class Fields {
  public:
    // `where` names the record in error texts ("" for the answer itself, "projects[2]", …).
    // A value that is neither an object nor null fails; null leaves every field empty.
    Fields(const Json& value, std::string where);

    Fields& text(std::string_view key, std::string& out);
    Fields& whole(std::string_view key, std::int64_t& out);
    // A nested record: read(Fields&) reads its fields.
    template <class F>
    Fields& object(std::string_view key, F&& read);
    // An array of records, in order: read(Fields&, T&) reads one. A null element stays an empty
    // record. More than kMaxListItems elements fail. On failure `out` is left untouched.
    template <class T, class F>
    Fields& list(std::string_view key, std::vector<T>& out, F&& read);

    const base::Error& error() const { return err_; }

  private:
    // The key's value, or nullptr when it is missing or null or the reading has failed.
    const Json* field(std::string_view key) const;
    std::string path(std::string_view key) const;
    void fail(std::string_view key, Shape expected, const Json& got);
    void failTooLong(std::string_view key);

    const Json& value_;
    std::string where_;
    base::Error err_;
};

// A reading error of this record (its English detail is filled in here).
base::Error readingError(ReadingError e);

// Reads an answer body as one record: read(Fields&) gets the top-level object. A body cut off
// at the client's limit fails when the JSON value does not end within it. The reading ends with
// the request: at the answer's deadline or when ctx ends.
template <class F>
base::Error readAnswer(const base::Context& ctx, const httpclient::Response& answer, F&& read);
// The same without a context: bounded by the answer's deadline alone.
template <class F>
base::Error readAnswer(const httpclient::Response& answer, F&& read);

// ---- templates ----

template <class F>
Fields& Fields::object(std::string_view key, F&& read) {
    const Json* v = field(key);
    if (!v) return *this;
    Fields inner(*v, path(key));
    if (!inner.error()) read(inner);
    if (inner.error()) err_ = inner.error();
    return *this;
}

template <class T, class F>
Fields& Fields::list(std::string_view key, std::vector<T>& out, F&& read) {
    const Json* v = field(key);
    if (!v) return *this;
    if (!v->is_array()) {
        fail(key, Shape::List, *v);
        return *this;
    }
    if (v->size() > kMaxListItems) {
        failTooLong(key);
        return *this;
    }
    std::vector<T> items;
    items.reserve(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) {
        Fields inner((*v)[i], path(key) + "[" + std::to_string(i) + "]");
        T item{};
        if (!inner.error()) read(inner, item);
        if (inner.error()) {
            err_ = inner.error();
            return *this;
        }
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return *this;
}

// readAnswer's work. The tree lives only in here, in code built for speed: freeing a large one
// in unoptimised code costs more than reading it.
base::Error readAnswerWith(const base::Context& ctx, const httpclient::Response& answer,
                           const std::function<void(Fields&)>& read);

template <class F>
base::Error readAnswer(const base::Context& ctx, const httpclient::Response& answer, F&& read) {
    return readAnswerWith(ctx, answer, [&read](Fields& f) { read(f); });
}

template <class F>
base::Error readAnswer(const httpclient::Response& answer, F&& read) {
    return readAnswer(base::Context::background(), answer, std::forward<F>(read));
}

}  // namespace apierror
