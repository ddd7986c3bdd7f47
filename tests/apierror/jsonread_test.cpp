#include "apierror/jsonread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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
        EXPECT_EQ(e->detail.rfind(c.detail, 0), 0u) << e->detail;
        EXPECT_EQ(r.error().message(), "Antwort des Dienstes nicht lesbar: " + e->detail);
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
