/*
 * Checks which project slugs can serve as folder names, first one at a time and then as a list.
 * The list check returns one flag per slug in the order given. A slug fails there by its own form
 * or because an earlier one is equal to it but for case.
 */
#include "model/foldername.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FolderName, TakesOnlyNamesEveryPlatformCanHold) {
    const struct {
        std::string slug;
        bool usable;
    } cases[] = {
        {"wetter-app", true},  {"My_Project.v2", true},
        {"a", true},           {".hidden", true},
        {"..x", true},         {"console", true},  // a device name only as the whole stem
        {"com10", true},       {"lpt", true},
        {"nul-app", true},     {"x.con", true},  // the extension does not matter, the stem does
        {"git", true},         {".github", true},
        {"", false},           {".", false},
        {"..", false},         {"...", false},
        {"wetter.", false},  // Windows drops the dot: it would be "wetter"
        {"a b", false},        {"wetter ", false},
        {"a/b", false},        {"a\\b", false},
        {"c:", false},         {"projekt-ä", false},
        {"CON", false},        {"con", false},
        {"Prn", false},        {"aux", false},
        {"NUL", false},        {"nul.txt", false},
        {"Con.tar.gz", false}, {"COM1", false},
        {"com9", false},       {"lpt1", false},
        {"LPT9.log", false},   {".git", false},
        {".GIT", false},       {".Git", false},
    };
    for (const auto& c : cases) {
        // The quotes make the empty slug and a blank at the end visible in a failure message.
        SCOPED_TRACE("\"" + c.slug + "\"");
        EXPECT_EQ(model::isUsableFolderName(c.slug), c.usable);
    }
}

TEST(FolderName, RefusesTheLaterOfTwoSlugsEqualButForCase) {
    const std::vector<std::string> slugs = {"Wetter", "notes",  "wetter", "CON",
                                            "con",    "WETTER", "Notes2", "notes"};
    // "Wetter" comes first and keeps the name, so "wetter" and "WETTER" fail, as does the second
    // "notes". "CON" and "con" both fail as device names, while "Notes2" collides with nothing.
    EXPECT_EQ(model::usableFolderNames(slugs),
              (std::vector<bool>{true, true, false, false, false, false, true, false}));
    EXPECT_TRUE(model::usableFolderNames({}).empty());
}

}  // namespace
