#include <gtest/gtest.h>

#include <map>
#include <set>

#include "config/syncedfolder.h"

namespace {

using config::SyncService;

// A machine: its variables, its home folder and the folders that exist there.
struct Machine {
    std::map<std::string, std::string> env;
    std::string home;
    std::set<std::string> dirs;
    bool windows;
};

config::SyncEnvironment environmentOf(const Machine& m) {
    return config::SyncEnvironmentFrom(
        [&](const std::string& name) -> std::optional<std::string> {
            auto it = m.env.find(name);
            return it == m.env.end() ? std::nullopt : std::optional(it->second);
        },
        m.home, [&](const std::string& d) { return m.dirs.contains(d); }, m.windows);
}

TEST(SyncedFolder, WhichServiceHoldsThePath) {
    const Machine windows{{{"OneDrive", R"(C:\Users\Mia\OneDrive)"},
                           {"OneDriveCommercial", R"(C:\Users\Mia\OneDrive - Firma GmbH)"}},
                          R"(C:\Users\Mia)",
                          {R"(C:\Users\Mia\Dropbox)"},
                          true};
    const Machine linux{{}, "/home/mia", {"/home/mia/Dropbox", "/home/mia/Google Drive"}, false};
    const Machine bare{{}, "/home/mia", {}, false};
    // Only the consumer variable set; no home folder known.
    const Machine consumer{{{"OneDriveConsumer", R"(D:\OneDrive)"}}, "", {}, true};
    struct Case {
        const Machine* machine;
        std::string path;
        SyncService service;
    };
    const Case cases[] = {
        {&windows, R"(C:\Users\Mia\OneDrive\Dokumente\tidewillow)", SyncService::OneDrive},
        {&windows, R"(C:\Users\Mia\OneDrive)", SyncService::OneDrive},
        // Windows paths: case and separators do not matter, a trailing separator neither.
        {&windows, R"(c:\users\mia\onedrive\Desktop\)", SyncService::OneDrive},
        {&windows, "C:/Users/Mia/ONEDRIVE/tidewillow", SyncService::OneDrive},
        {&windows, R"(C:\Users\Mia\OneDrive - Firma GmbH\Projekte)", SyncService::OneDrive},
        {&windows, R"(C:\Users\Mia\dropbox\tidewillow)", SyncService::Dropbox},
        // A sibling whose name only begins like the synced folder is not inside it.
        {&windows, R"(C:\Users\Mia\OneDriveBackup\tidewillow)", SyncService::None},
        {&windows, R"(C:\Users\Mia\tidewillow)", SyncService::None},
        // Google Drive's folder does not exist there.
        {&windows, R"(C:\Users\Mia\Google Drive\tidewillow)", SyncService::None},
        {&consumer, R"(d:\onedrive\x)", SyncService::OneDrive},
        {&linux, "/home/mia/Dropbox/tidewillow", SyncService::Dropbox},
        {&linux, "/home/mia/Google Drive/Projekte/", SyncService::GoogleDrive},
        // Linux paths compare exactly.
        {&linux, "/home/mia/dropbox/tidewillow", SyncService::None},
        {&linux, "/home/mia/tidewillow", SyncService::None},
        {&bare, "/home/mia/Dropbox/tidewillow", SyncService::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(config::SyncedBy(environmentOf(*c.machine), c.path), c.service);
    }
}

}  // namespace
