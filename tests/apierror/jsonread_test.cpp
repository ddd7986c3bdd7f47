#include "apierror/jsonread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "apierror/error.h"
#include "ui/errortext.h"

namespace {

struct Item {
    std::int64_t id = 0;
    std::string name;
};

struct Record {
    std::string name;
    std::int64_t count = 0;
    Item inner;
    std::vector<Item> items;
};

void readItem(apierror::Fields& f, Item& it) {
    f.whole("id", it.id).text("name", it.name);
}

base::Result<Record> read(const std::string& body, bool truncated = false) {
    httpclient::Response answer;
    answer.status = 200;
    answer.body = body;
    answer.truncated = truncated;
    Record r;
    const base::Error err = apierror::readAnswer(answer, [&](apierror::Fields& f) {
        f.text("name", r.name)
            .whole("count", r.count)
            .object("inner", [&](apierror::Fields& in) { readItem(in, r.inner); })
            .list("items", r.items, readItem);
    });
    if (err) return err;
    return r;
}

TEST(JsonRead, MatchesKeysWithoutRegardToCaseAndPrefersTheExactOne) {
    const struct {
        const char* body;
        std::string name;
    } cases[] = {
        {R"({"name":"a"})", "a"},
        {R"({"NAME":"a"})", "a"},
        {R"({"Name":"a"})", "a"},
        {R"({"name":"exact","Name":"folded"})", "exact"},
        {R"({"Name":"folded","name":"exact"})", "exact"},
        {R"({"NAME":"first","Name":"last"})", "last"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = read(c.body);
        ASSERT_TRUE(r.ok()) << r.error().message();
        EXPECT_EQ(r->name, c.name);
    }
}

TEST(JsonRead, TakesWhatItNamesAndIgnoresTheRest) {
    auto r = read(R"(
        {"name":"n","count":-42,"extra":{"deep":[1,{"x":null}]},
         "inner":{"id":9007199254740993,"name":"i","more":true},
         "items":[{"id":1,"name":"a","z":[]},null,{"ID":3}]}
        trailing text that is never looked at {)");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->name, "n");
    EXPECT_EQ(r->count, -42);
    EXPECT_EQ(r->inner.id, 9007199254740993);
    EXPECT_EQ(r->inner.name, "i");
    ASSERT_EQ(r->items.size(), 3u);
    EXPECT_EQ(r->items[0].id, 1);
    EXPECT_EQ(r->items[0].name, "a");
    EXPECT_EQ(r->items[1].id, 0);  // a null element is an empty record
    EXPECT_EQ(r->items[2].id, 3);
}

TEST(JsonRead, MissingAndNullLeaveFieldsEmpty) {
    for (const char* body : {R"({})", R"({"name":null,"count":null,"inner":null,"items":null})",
                             R"(null)", R"({"items":[]})"}) {
        SCOPED_TRACE(body);
        auto r = read(body);
        ASSERT_TRUE(r.ok()) << r.error().message();
        EXPECT_EQ(r->name, "");
        EXPECT_EQ(r->count, 0);
        EXPECT_EQ(r->inner.id, 0);
        EXPECT_TRUE(r->items.empty());
    }
}

TEST(JsonRead, WrongTypeOrNoJsonFailsTheWholeReading) {
    const struct {
        const char* why;
        std::string body;
        bool truncated;
        std::string detail;
    } cases[] = {
        {"string for a number", R"({"count":"5"})", false,
         R"("count": eine ganze Zahl erwartet, erhalten: ein Text)"},
        {"fraction", R"({"count":1.5})", false,
         R"("count": eine ganze Zahl erwartet, erhalten: eine Kommazahl)"},
        {"whole fraction", R"({"count":2.0})", false,
         R"("count": eine ganze Zahl erwartet, erhalten: eine Kommazahl)"},
        {"exponent", R"({"count":1e3})", false,
         R"("count": eine ganze Zahl erwartet, erhalten: eine Kommazahl)"},
        {"beyond 64 bits", R"({"count":9223372036854775808})", false,
         R"("count": eine ganze Zahl im Bereich 64 Bit erwartet, erhalten: eine ganze Zahl)"},
        {"number for a string", R"({"name":5})", false,
         R"("name": ein Text erwartet, erhalten: eine ganze Zahl)"},
        {"bool for a string", R"({"name":true})", false,
         R"("name": ein Text erwartet, erhalten: ein Wahrheitswert)"},
        {"string for an object", R"({"inner":"x"})", false,
         R"("inner": ein Objekt erwartet, erhalten: ein Text)"},
        {"object for a list", R"({"items":{}})", false,
         R"("items": eine Liste erwartet, erhalten: ein Objekt)"},
        {"bad list element", R"({"items":[{"id":1},{"id":"2"}]})", false,
         R"("items[1].id": eine ganze Zahl erwartet, erhalten: ein Text)"},
        {"nested wrong type", R"({"inner":{"name":[]}})", false,
         R"("inner.name": ein Text erwartet, erhalten: eine Liste)"},
        {"array at the top", R"([{"name":"a"}])", false,
         "Antwort: ein Objekt erwartet, erhalten: eine Liste"},
        {"empty body", "", false, "leere Antwort"},
        {"only space", " \r\n\t", false, "leere Antwort"},
        {"html", "<html></html>", false, "kein gültiges JSON"},
        {"cut short", R"({"name":"a")", false, "kein gültiges JSON"},
        {"number beyond a double", R"({"count":1e999})", false, "kein gültiges JSON"},
        {"over the limit", std::string(R"({"name":")") + std::string(1024 - 9, 'x'), true,
         "Antwort größer als 1024 Bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto r = read(c.body, c.truncated);
        ASSERT_FALSE(r.ok());
        const auto* e = r.error().as<apierror::ReadingError>();
        ASSERT_NE(e, nullptr) << r.error().message();
        // Starts with: where the JSON reader stopped is its own business.
        EXPECT_EQ(
            ui::errorText(r.error()).rfind("Antwort des Dienstes nicht lesbar: " + c.detail, 0), 0u)
            << ui::errorText(r.error());
    }
}

TEST(JsonRead, ValueThatEndsWithinTheLimitIsReadEvenWhenMoreFollowed) {
    auto r = read(R"({"name":"complete"}   )", true);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->name, "complete");
}

TEST(JsonRead, FailedListLeavesTheOutputUntouched) {
    auto r = read(R"({"items":[{"id":1},{"id":1.5}]})");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.value().items.empty());
}

}  // namespace

namespace {

TEST(JsonRead, OfRepeatedKeysTheLastWinsAndAnExactOneBeatsAnyCase) {
    const struct {
        const char* body;
        std::string name;
    } cases[] = {
        {R"({"name":"first","name":"last"})", "last"},
        {R"({"NAME":"a","name":"exact","NAME":"b"})", "exact"},
        {R"({"name":"a","Name":"b","name":"exact"})", "exact"},
        {R"({"Name":"a","NAME":"b","Name":"last"})", "last"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = read(c.body);
        ASSERT_TRUE(r.ok()) << r.error().message();
        EXPECT_EQ(r->name, c.name);
    }
}

std::string deeplyNested(std::size_t depth) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += R"({"a":)";
    return s;
}

TEST(JsonRead, NestingIsLimited) {
    const auto nested = [](std::size_t depth) {
        // The answer object is one level, "extra" holds the rest.
        return R"({"name":"n","extra":)" + std::string(depth - 1, '[') +
               std::string(depth - 1, ']') + "}";
    };
    auto r = read(nested(apierror::kMaxDepth));
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->name, "n");

    for (const std::string& body :
         {nested(apierror::kMaxDepth + 1), std::string(1 << 20, '['), deeplyNested(4096)}) {
        SCOPED_TRACE(body.substr(0, 20));
        r = read(body);
        ASSERT_FALSE(r.ok());
        ASSERT_NE(r.error().as<apierror::ReadingError>(), nullptr) << r.error().message();
        EXPECT_EQ(ui::errorText(r.error()),
                  "Antwort des Dienstes nicht lesbar: zu tief verschachtelt (mehr als 128 Ebenen)");
        // Cut off at the limit or not, too deep is the reason.
        EXPECT_EQ(read(body, true).error().message(), r.error().message());
    }
}

TEST(JsonRead, ListsOfMoreThanTheLimitFail) {
    const auto nulls = [](std::size_t n) {
        std::string body = R"({"items":[null)";
        for (std::size_t i = 1; i < n; ++i) body += ",null";
        return body + "]}";
    };
    auto r = read(nulls(apierror::kMaxListItems));
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->items.size(), apierror::kMaxListItems);

    r = read(nulls(apierror::kMaxListItems + 1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(ui::errorText(r.error()),
              "Antwort des Dienstes nicht lesbar: \"items\": mehr als 100000 Einträge");
}

TEST(JsonRead, AnswersOfMoreThanTheLimitOfValuesFail) {
    // The object, its "name", the list and the list's elements: exactly the limit.
    std::string body = R"({"name":"n","extra":[)";
    for (std::size_t i = 4; i < apierror::kMaxValues; ++i) body += "0,";
    auto r = read(body + "0]}");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->name, "n");

    for (const bool truncated : {false, true}) {
        r = read(body + "0,0]}", truncated);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(ui::errorText(r.error()),
                  "Antwort des Dienstes nicht lesbar: mehr als 500000 Werte");
    }
}

TEST(JsonRead, EndsWithTheRequest) {
    std::string big = R"({"items":[)";
    for (int i = 0; i < 50000; ++i) big += R"({"id":1},)";
    big += R"({"id":2}]})";
    httpclient::Response answer;
    answer.status = 200;
    answer.body = big;
    const auto readItems = [](const base::Context& ctx, const httpclient::Response& a) {
        std::vector<Item> items;
        return apierror::readAnswer(ctx, a,
                                    [&](apierror::Fields& f) { f.list("items", items, readItem); });
    };
    ASSERT_FALSE(readItems(base::Context::background(), answer));

    // The request's own time is up: a timeout, as if the answer had not come in time.
    httpclient::Response late = answer;
    late.deadline = std::chrono::steady_clock::now();
    base::Error err = readItems(base::Context::background(), late);
    EXPECT_TRUE(err.is(httpclient::ErrTimeout)) << err.message();
    EXPECT_EQ(ui::errorText(err),
              "Antwort des Dienstes nicht lesbar: Zeitüberschreitung beim Warten auf den Server");

    // The caller's context ended: recognisable as such, so a cancelled sign-in stays silent.
    const auto ctx = base::Context::withCancel(base::Context::background());
    ctx.cancel();
    err = readItems(ctx, answer);
    EXPECT_TRUE(err.is(base::ErrCanceled)) << err.message();

    // An error answer read too late leaves the envelope's fields empty.
    late.status = 500;
    late.body = R"({"error":{"code":"c","message":"m","pad":[)" + big + "]}}";
    err = apierror::Decode(base::Context::background(), late);
    ASSERT_NE(err.as<apierror::Error>(), nullptr);
    EXPECT_EQ(ui::errorText(err), "tidewillow-API-Fehler (500): ");
    late.deadline = std::chrono::steady_clock::time_point::max();
    EXPECT_EQ(apierror::Decode(base::Context::background(), late).message(), "m");
}

}  // namespace
