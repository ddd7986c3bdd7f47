#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/result.h"
#include "httpclient/client.h"

// How every answer of the service is read, in one place for every record:
// - one JSON value is read from the start of the body; whatever follows it is ignored;
// - keys match without regard to ASCII letter case, an exact match winning;
// - keys a record does not name are ignored, at any depth;
// - a missing key or null leaves the field empty (text) or 0 (whole number);
// - a value of the wrong JSON type (text for a number, a fraction or exponent for a whole number,
//   a number for text) fails the whole reading, as do an empty body and one that is not JSON.
namespace apierror {

// Keeps the order of the keys as sent, which decides between keys equal but for case.
using Json = nlohmann::ordered_json;

// The payload of every reading error, so callers can tell it from a transport error.
struct ReadingError {
    std::string detail;
};

// The first JSON value of body. Fails when the body is empty or does not start with JSON.
base::Result<Json> parseFirstValue(std::string_view body);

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
    // record. On failure `out` is left untouched.
    template <class T, class F>
    Fields& list(std::string_view key, std::vector<T>& out, F&& read);

    const base::Error& error() const { return err_; }

  private:
    // The key's value, or nullptr when it is missing or null or the reading has failed.
    const Json* field(std::string_view key) const;
    std::string path(std::string_view key) const;
    void fail(std::string_view key, const char* expected, const Json& got);

    const Json& value_;
    std::string where_;
    base::Error err_;
};

// A reading error with this detail text.
base::Error readingError(std::string detail);

// Reads an answer body as one record: read(Fields&) gets the top-level object. A body cut off
// at the client's limit fails when the JSON value does not end within it.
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
        fail(key, "eine Liste", *v);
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

base::Error parseAnswerError(const httpclient::Response& answer, const base::Error& parseError);

template <class F>
base::Error readAnswer(const httpclient::Response& answer, F&& read) {
    base::Result<Json> value = parseFirstValue(answer.body);
    if (!value.ok()) return parseAnswerError(answer, value.error());
    Fields top(value.value(), "");
    if (!top.error()) read(top);
    return top.error();
}

}  // namespace apierror
