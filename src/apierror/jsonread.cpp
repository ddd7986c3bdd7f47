#include "apierror/jsonread.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <streambuf>

namespace apierror {

namespace {

bool equalFold(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

const char* typeName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "ein Objekt";
        case Json::value_t::array:
            return "eine Liste";
        case Json::value_t::string:
            return "ein Text";
        case Json::value_t::boolean:
            return "ein Wahrheitswert";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "eine ganze Zahl";
        case Json::value_t::number_float:
            return "eine Kommazahl";
        default:
            return "ein unbekannter Wert";
    }
}

// A read-only stream buffer over text that is not copied.
class BodyBuffer : public std::streambuf {
  public:
    explicit BodyBuffer(std::string_view s) {
        // Only read from: the get area is never written through.
        char* begin = const_cast<char*>(s.data());
        setg(begin, begin, begin + s.size());
    }
};

bool onlySpace(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

base::Error readingError(std::string detail) {
    std::string message = "Antwort des Dienstes nicht lesbar: " + detail;
    return base::Error::withPayload(std::move(message), ReadingError{std::move(detail)});
}

base::Result<Json> parseFirstValue(std::string_view body) {
    if (onlySpace(body)) return readingError("leere Antwort");
    // Reading from a stream stops after the first value instead of demanding the end of input.
    // The stream reads the body where it lies: a string stream would hold two more copies.
    BodyBuffer buffer(body);
    std::istream in(&buffer);
    Json value;
    try {
        in >> value;
    } catch (const Json::parse_error& e) {
        return readingError("kein gültiges JSON (Zeichen " + std::to_string(e.byte) + ")");
    } catch (const Json::out_of_range&) {
        // A number beyond the range of a double ("1e999") is reported apart from parse errors.
        return readingError("kein gültiges JSON (Zahl außerhalb des Wertebereichs)");
    }
    return value;
}

base::Error parseAnswerError(const httpclient::Response& answer, const base::Error& parseError) {
    if (answer.truncated) {
        constexpr std::size_t MiB = 1024 * 1024;
        const std::size_t n = answer.body.size();
        return readingError("Antwort größer als " + (n >= MiB && n % MiB == 0
                                                         ? std::to_string(n / MiB) + " MiB"
                                                         : std::to_string(n) + " Bytes"));
    }
    return parseError;
}

const Json* member(const Json& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    if (const auto it = v.find(std::string(key)); it != v.end()) return &*it;
    const Json* found = nullptr;
    for (const auto& [k, item] : v.items()) {
        if (equalFold(k, key)) found = &item;
    }
    return found;
}

Fields::Fields(const Json& value, std::string where) : value_(value), where_(std::move(where)) {
    if (!value_.is_object() && !value_.is_null()) {
        err_ = readingError((where_.empty() ? std::string("Antwort") : "\"" + where_ + "\"") +
                            ": ein Objekt erwartet, erhalten: " + typeName(value_));
    }
}

const Json* Fields::field(std::string_view key) const {
    if (err_) return nullptr;
    const Json* v = member(value_, key);
    return v && !v->is_null() ? v : nullptr;
}

std::string Fields::path(std::string_view key) const {
    return where_.empty() ? std::string(key) : where_ + "." + std::string(key);
}

void Fields::fail(std::string_view key, const char* expected, const Json& got) {
    err_ = readingError("\"" + path(key) + "\": " + expected +
                        " erwartet, erhalten: " + typeName(got));
}

Fields& Fields::text(std::string_view key, std::string& out) {
    const Json* v = field(key);
    if (!v) return *this;
    if (!v->is_string()) {
        fail(key, "ein Text", *v);
        return *this;
    }
    out = v->get<std::string>();
    return *this;
}

Fields& Fields::whole(std::string_view key, std::int64_t& out) {
    const Json* v = field(key);
    if (!v) return *this;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) {
            fail(key, "eine ganze Zahl im Bereich 64 Bit", *v);
            return *this;
        }
        out = static_cast<std::int64_t>(u);
    } else if (v->is_number_integer()) {
        out = v->get<std::int64_t>();
    } else {
        fail(key, "eine ganze Zahl", *v);
    }
    return *this;
}

}  // namespace apierror
