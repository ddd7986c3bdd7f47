/*
 * Tests how apierror::Decode turns a status and a body into an error, and what ui::errorText makes
 * of it. A table of bodies, from well-formed to broken, goes through one loop that compares the
 * typed fields, the log's words and the user's words. A second test looks at the identity of two
 * errors made from the same input.
 */
#include "apierror/error.h"
#include "ui/errortext.h"

#include <gtest/gtest.h>

namespace {

// One row: status and body go in, the other strings are expected. An empty code or message means
// that Decode took none from the body.
struct DecodeCase {
    const char* name;
    int status;
    std::string body;
    std::string code;
    std::string message;
    std::string text;
};

// The rows fix these rules: a message alone is the user's text, otherwise status and code are
// shown, and without a code the text ends after the colon and space. Keys match in any case, but
// the exact spelling wins in either order. A field of the wrong type leaves the other usable,
// while broken JSON or a number out of range loses both. Text after a complete object does no
// harm.
TEST(Decode, TakesTheEnvelopeLenientlyAndBuildsTheText) {
    const DecodeCase cases[] = {
        {"message wins", 409, R"({"error":{"code":"conflict","message":"Schon vorhanden"}})",
         "conflict", "Schon vorhanden", "Schon vorhanden"},
        {"code only", 404, R"({"error":{"code":"not_found"}})", "not_found", "",
         "tidewillow-API-Fehler (404): not_found"},
        {"html page", 502, "<html><body>Bad Gateway</body></html>", "", "",
         "tidewillow-API-Fehler (502): "},
        {"empty body", 500, "", "", "", "tidewillow-API-Fehler (500): "},
        {"error as a string", 400, R"({"error":"kaputt"})", "", "",
         "tidewillow-API-Fehler (400): "},
        {"other JSON shape", 400, R"([{"error":{"code":"x"}}])", "", "",
         "tidewillow-API-Fehler (400): "},
        {"capitalised keys", 401, R"({"Error":{"Code":"unauthorized","Message":"Bitte anmelden"}})",
         "unauthorized", "Bitte anmelden", "Bitte anmelden"},
        {"trailing text", 403, R"({"error":{"code":"forbidden"}} and then some <html>)",
         "forbidden", "", "tidewillow-API-Fehler (403): forbidden"},
        {"code of wrong type", 400, R"({"error":{"code":7,"message":"Nur die Nachricht"}})", "",
         "Nur die Nachricht", "Nur die Nachricht"},
        {"message of wrong type", 422, R"({"error":{"code":"invalid","message":{"de":"x"}}})",
         "invalid", "", "tidewillow-API-Fehler (422): invalid"},
        {"exact key wins", 400, R"({"error":{"code":"exact","CODE":"folded"}})", "exact", "",
         "tidewillow-API-Fehler (400): exact"},
        {"exact key wins, either order", 400, R"({"error":{"CODE":"folded","code":"exact"}})",
         "exact", "", "tidewillow-API-Fehler (400): exact"},
        {"broken JSON", 500, R"({"error":{"code":"x")", "", "", "tidewillow-API-Fehler (500): "},
        {"number beyond a double", 500, R"({"error":{"code":"x","n":-1e999}})", "", "",
         "tidewillow-API-Fehler (500): "},
        {"message kept exactly", 400, R"({"error":{"message":"  Zeile 1\nZeile 2  "}})", "",
         "  Zeile 1\nZeile 2  ", "  Zeile 1\nZeile 2  "},
    };
    for (const auto& c : cases) {
        // Adds the row's name to each failure reported in this round.
        SCOPED_TRACE(c.name);
        const base::Error err = apierror::Decode(c.status, c.body);
        ASSERT_TRUE(err);
        const auto* e = err.as<apierror::Error>();
        // Fatal, because e is dereferenced below. The EXPECT lines carry on, so one row can report
        // several mismatches.
        ASSERT_NE(e, nullptr);
        // The status is kept whatever the body holds.
        EXPECT_EQ(e->StatusCode, c.status);
        EXPECT_EQ(e->Code, c.code);
        EXPECT_EQ(e->Message, c.message);
        EXPECT_EQ(e->text(), err.message());  // the log's words
        EXPECT_EQ(ui::errorText(err), c.text);
    }
}

// Same status and same body, yet is() denies a match: equal content does not make two errors the
// same.
TEST(Decode, EachCallMakesADistinctError) {
    const base::Error a = apierror::Decode(500, "");
    const base::Error b = apierror::Decode(500, "");
    EXPECT_FALSE(a.is(b));
}

}  // namespace
