#include "apierror/jsonread.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

namespace apierror {

namespace {

using Clock = base::Context::Clock;

// ASCII only: the keys are ASCII, and the C library's tolower follows the user's locale.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalFold(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

Shape shapeOf(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return Shape::Null;
        case Json::value_t::object:
            return Shape::Object;
        case Json::value_t::array:
            return Shape::List;
        case Json::value_t::string:
            return Shape::Text;
        case Json::value_t::boolean:
            return Shape::Boolean;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return Shape::Whole;
        case Json::value_t::number_float:
            return Shape::Fraction;
        default:
            return Shape::Unknown;
    }
}

const char* shapeName(Shape s) {
    switch (s) {
        case Shape::Null:
            return "null";
        case Shape::Object:
            return "an object";
        case Shape::List:
            return "a list";
        case Shape::Text:
            return "a text";
        case Shape::Boolean:
            return "a boolean";
        case Shape::Whole:
            return "a whole number";
        case Shape::Whole64:
            return "a whole number within 64 bits";
        case Shape::Fraction:
            return "a fraction";
        case Shape::Unknown:
            break;
    }
    return "an unknown value";
}

// The English detail of a reading error, for the log.
std::string describe(const ReadingError& e) {
    using K = ReadingError::Kind;
    const std::string n = std::to_string(e.number);
    const std::string where = e.path.empty() ? std::string("answer") : "\"" + e.path + "\"";
    switch (e.kind) {
        case K::Empty:
            return "empty answer";
        case K::Syntax:
            return "not valid JSON";
        case K::SyntaxAt:
            return "not valid JSON (byte " + n + ")";
        case K::NumberRange:
            return "not valid JSON (number out of range)";
        case K::TooDeep:
            return "nested too deeply (more than " + n + " levels)";
        case K::TooManyValues:
            return "more than " + n + " values";
        case K::TooLarge:
            return "answer larger than " + n + " bytes";
        case K::WrongType:
            return where + ": expected " + shapeName(e.expected) + ", got " + shapeName(e.got);
        case K::TooManyItems:
            return where + ": more than " + n + " entries";
    }
    return {};
}

ReadingError reading(ReadingError::Kind kind, std::uint64_t number = 0) {
    ReadingError e;
    e.kind = kind;
    e.number = number;
    return e;
}

bool onlySpace(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// The reading stopped because the request ended; `why` says how.
base::Error stopped(const base::Error& why) {
    return base::Error::withPayload("answer not readable: " + why.message(), ReadingStopped{}, why);
}

enum class Failure { None, Syntax, Limit, Time };

struct Parsed {
    Json value;
    Failure failure = Failure::None;
    base::Error err;
};

// Builds the tree from the parser's events. Unlike nlohmann's own builder it appends each key
// without looking for an earlier equal one (that search made an object of n keys cost n²), and
// it refuses to nest deeper than kMaxDepth, to hold more than kMaxValues values and to go on past
// the deadline.
class TreeBuilder {
  public:
    using string_t = Json::string_t;

    TreeBuilder(Json& root, const base::Context& ctx, Clock::time_point deadline)
        : root_(root), ctx_(ctx), deadline_(deadline) {}

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool v) { return place(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return place(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)); }
    bool number_float(Json::number_float_t v, const string_t&) { return place(Json(v)); }
    bool string(string_t& v) { return place(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return false; }  // never produced from JSON text

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k) {
        // ordered_map is a vector of pairs; appending to it directly keeps a repeated key as a
        // second entry, and member() takes the last of them.
        auto& members =
            static_cast<Json::object_t::Container&>(open_.back()->get_ref<Json::object_t&>());
        members.emplace_back(std::move(k), nullptr);
        slot_ = &members.back().second;
        return onTime();
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        if constexpr (std::is_base_of_v<Json::out_of_range, Exception>) {
            // A number beyond the range of a double ("1e999") is reported apart from the rest.
            fail(Failure::Syntax, reading(ReadingError::Kind::NumberRange));
        } else if constexpr (std::is_base_of_v<Json::parse_error, Exception>) {
            fail(Failure::Syntax, reading(ReadingError::Kind::SyntaxAt, e.byte));
        } else {
            fail(Failure::Syntax, reading(ReadingError::Kind::Syntax));
        }
        return false;
    }

    Failure failure() const { return failure_; }
    const base::Error& error() const { return err_; }

  private:
    // Puts a finished value where the parser is: the root, the next array element or the value
    // of the key just read. Returns where it went.
    Json* put(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        if (Json& parent = *open_.back(); parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    bool place(Json&& v) {
        if (!counted()) return false;
        put(std::move(v));
        return onTime();
    }

    bool open(Json::value_t type) {
        if (open_.size() >= kMaxDepth) {
            fail(Failure::Limit, reading(ReadingError::Kind::TooDeep, kMaxDepth));
            return false;
        }
        if (!counted()) return false;
        // While a container is open nothing is added to its parent, so the pointer stays valid.
        open_.push_back(put(Json(type)));
        return onTime();
    }

    bool counted() {
        if (++values_ <= kMaxValues) return true;
        fail(Failure::Limit, reading(ReadingError::Kind::TooManyValues, kMaxValues));
        return false;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    // Looks at the clock every so many values: cheap, and still within milliseconds.
    bool onTime() {
        if (++events_ % 4096 != 0) return true;
        if (base::Error end = ctx_.err()) {
            err_ = stopped(end);
        } else if (Clock::now() >= deadline_) {
            err_ = stopped(httpclient::ErrTimeout);
        } else {
            return true;
        }
        failure_ = Failure::Time;
        return false;
    }

    void fail(Failure f, ReadingError e) {
        failure_ = f;
        err_ = readingError(std::move(e));
    }

    Json& root_;
    const base::Context& ctx_;
    Clock::time_point deadline_;
    std::vector<Json*> open_;
    Json* slot_ = nullptr;
    std::uint64_t events_ = 0;
    std::size_t values_ = 0;
    Failure failure_ = Failure::None;
    base::Error err_;
};

Parsed parse(std::string_view body, const base::Context& ctx, Clock::time_point deadline) {
    Parsed out;
    if (onlySpace(body)) {
        out.failure = Failure::Syntax;
        out.err = readingError(reading(ReadingError::Kind::Empty));
        return out;
    }
    TreeBuilder builder(out.value, ctx, deadline);
    // Not strict: reading stops after the first value instead of demanding the end of input.
    const bool ok = Json::sax_parse(body.data(), body.data() + body.size(), &builder,
                                    Json::input_format_t::json, /*strict=*/false);
    if (!ok) {
        out.failure = builder.failure();
        out.err = builder.error();
        if (!out.err) {  // a refusal without a reason of ours cannot happen; stay an error anyway
            out.failure = Failure::Syntax;
            out.err = readingError(reading(ReadingError::Kind::Syntax));
        }
        out.value = Json();
    }
    return out;
}

}  // namespace

base::Error readingError(ReadingError e) {
    e.detail = describe(e);
    std::string message = "answer not readable: " + e.detail;
    return base::Error::withPayload(std::move(message), std::move(e));
}

base::Result<Json> parseFirstValue(std::string_view body) {
    return parseFirstValue(body, base::Context::background(), Clock::time_point::max());
}

base::Result<Json> parseFirstValue(std::string_view body, const base::Context& ctx,
                                   Clock::time_point deadline) {
    Parsed p = parse(body, ctx, deadline);
    if (p.err) return p.err;
    return std::move(p.value);
}

namespace {

base::Result<Json> parseAnswer(const base::Context& ctx, const httpclient::Response& answer) {
    Parsed p = parse(answer.body, ctx, answer.deadline);
    if (!p.err) return std::move(p.value);
    if (answer.truncated && p.failure == Failure::Syntax) {
        // The value did not end within the part kept: the size is the reason, not the syntax.
        return readingError(reading(ReadingError::Kind::TooLarge, answer.body.size()));
    }
    return p.err;
}

}  // namespace

base::Error readAnswerWith(const base::Context& ctx, const httpclient::Response& answer,
                           const std::function<void(Fields&)>& read) {
    base::Result<Json> value = parseAnswer(ctx, answer);
    if (!value.ok()) return value.error();
    Fields top(value.value(), "");
    if (!top.error()) read(top);
    return top.error();
}

const Json* member(const Json& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    // One pass: the last exact key, else the last that differs only in case. The records ask for
    // a handful of keys each, so the scan costs time in proportion to the body at most.
    const Json* exact = nullptr;
    const Json* folded = nullptr;
    for (const auto& [k, item] : v.get_ref<const Json::object_t&>()) {
        if (k == key) {
            exact = &item;
        } else if (!exact && equalFold(k, key)) {
            folded = &item;
        }
    }
    return exact ? exact : folded;
}

Fields::Fields(const Json& value, std::string where) : value_(value), where_(std::move(where)) {
    if (!value_.is_object() && !value_.is_null()) {
        ReadingError e = reading(ReadingError::Kind::WrongType);
        e.path = where_;
        e.expected = Shape::Object;
        e.got = shapeOf(value_);
        err_ = readingError(std::move(e));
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

void Fields::fail(std::string_view key, Shape expected, const Json& got) {
    ReadingError e = reading(ReadingError::Kind::WrongType);
    e.path = path(key);
    e.expected = expected;
    e.got = shapeOf(got);
    err_ = readingError(std::move(e));
}

void Fields::failTooLong(std::string_view key) {
    ReadingError e = reading(ReadingError::Kind::TooManyItems, kMaxListItems);
    e.path = path(key);
    err_ = readingError(std::move(e));
}

Fields& Fields::text(std::string_view key, std::string& out) {
    const Json* v = field(key);
    if (!v) return *this;
    if (!v->is_string()) {
        fail(key, Shape::Text, *v);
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
            fail(key, Shape::Whole64, *v);
            return *this;
        }
        out = static_cast<std::int64_t>(u);
    } else if (v->is_number_integer()) {
        out = v->get<std::int64_t>();
    } else {
        fail(key, Shape::Whole, *v);
    }
    return *this;
}

}  // namespace apierror
