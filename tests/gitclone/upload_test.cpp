#include <filesystem>
#include <fstream>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gitclone/status.h"
#include "gitclone/upload.h"
#include "gitfixture.h"

namespace gitclone {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

const base::Context bg = base::Context::background();

class Upload : public gittest::Repos {
  protected:
    void SetUp() override {
        Repos::SetUp();
        // As Git for Windows users have it.
        git({}, {"config", "--global", "core.autocrlf", "true"});
        wc_ = cloned("wc");
    }

    std::vector<ChangeLine> lines() {
        auto status = ReadStatus(bg, wc_);
        EXPECT_TRUE(status.ok());
        auto result = GroupChanges(status->entries);
        EXPECT_FALSE(CheckFiles(bg, wc_, result));
        return result;
    }
    std::vector<std::string> files(const std::string& rev) {
        std::vector<std::string> names;
        std::string out = git(wc_, {"ls-tree", "-r", "--name-only", "-z", rev});
        for (std::size_t p = 0; p < out.size();) {
            auto end = out.find('\0', p);
            names.push_back(out.substr(p, end - p));
            p = end + 1;
        }
        return names;
    }
    static void sized(const std::string& file, std::uintmax_t bytes) {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << "x";
        fs::resize_file(file, bytes);
    }

    std::string wc_;
};

const char* kindName(ChangeLine::Kind k) {
    switch (k) {
        case ChangeLine::Kind::New:
            return "new";
        case ChangeLine::Kind::Modified:
            return "modified";
        case ChangeLine::Kind::Deleted:
            return "deleted";
        case ChangeLine::Kind::Renamed:
            return "renamed";
    }
    return "?";
}

TEST_F(Upload, ChangesBecomeLinesWithSecretsHugeFilesAndGeneratedFoldersHeldBack) {
    commitFile(wc_, "alt.txt", "umbenannt\n");
    commitFile(wc_, "weg.txt", "gelöscht\n");
    writeFile(wc_, ".env", "OPENAI_API_KEY=abc\n");
    writeFile(wc_, ".env.example", "OPENAI_API_KEY=\n");
    writeFile(wc_, "app/.env", "TOKEN=1\n");
    git(wc_, {"add", "app/.env"});  // an assistant staged it
    writeFile(wc_, "certs/server.key", "geheim\n");
    writeFile(wc_, "notes.md",
              "Mein Schlüssel:\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk\n");
    writeFile(wc_, "deploy.yml", "token: glpat-abcdefghij0123456789xy\n");
    writeFile(wc_, "tasks.md", "see task-abcdefghijklmnopqrstuvwxyz\n");  // a word, no key
    writeFile(wc_, "README", "eins\nzwei\ndrei\n");
    sized(wc_ + "/video.mp4", 60ull * 1024 * 1024);
    sized(wc_ + "/film.mov", 101ull * 1024 * 1024);
    // A key behind a NUL byte: binary files are not scanned.
    writeFile(wc_, "bild.png", std::string("PNG\0", 4) + "ghp_abcdefghijklmnopqrstuvwxyz0123");
    for (int i = 0; i < 300; ++i) {
        writeFile(wc_, "web/node_modules/pkg" + std::to_string(i) + "/index.js", "x\n");
    }
    git(wc_, {"mv", "alt.txt", "neu.txt"});
    fs::remove(wc_ + "/weg.txt");

    struct Want {
        std::string kind;
        bool checked;
        Hold hold;
        int files = 1;
    };
    const std::map<std::string, Want> want = {
        {".env", {"new", false, Hold::Secret}},
        {".env.example", {"new", true, Hold::None}},
        {"app/.env", {"new", false, Hold::Secret}},
        {"certs/server.key", {"new", false, Hold::Secret}},
        {"notes.md", {"new", false, Hold::Secret}},
        {"deploy.yml", {"new", false, Hold::Secret}},
        {"tasks.md", {"new", true, Hold::None}},
        {"README", {"modified", true, Hold::None}},
        {"video.mp4", {"new", false, Hold::Huge}},
        {"film.mov", {"new", false, Hold::TooLarge}},
        {"bild.png", {"new", true, Hold::None}},
        {"web/node_modules/", {"new", false, Hold::Generated, 300}},
        {"neu.txt", {"renamed", true, Hold::None}},
        {"weg.txt", {"deleted", true, Hold::None}},
    };
    std::map<std::string, Want> got;
    for (const auto& l : lines()) {
        got[l.path] = {kindName(l.kind), l.checkedByDefault(), l.hold, l.files};
        if (l.path == "neu.txt") {
            EXPECT_EQ(l.origPath, "alt.txt");
        }
        if (l.path == "app/.env") {
            EXPECT_TRUE(l.staged);
        }
        if (l.path == "film.mov") {
            EXPECT_FALSE(l.checkable());
        }
    }
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [path, w] : want) {
        ASSERT_TRUE(got.count(path)) << path;
        const Want& g = got[path];
        EXPECT_EQ(g.kind, w.kind) << path;
        EXPECT_EQ(g.checked, w.checked) << path;
        EXPECT_EQ(g.hold, w.hold) << path;
        EXPECT_EQ(g.files, w.files) << path;
    }
}

TEST(SecretRules, NamesAndTexts) {
    const std::pair<const char*, bool> names[] = {
        {".env", true},
        {"a/.ENV", true},
        {".env.local", true},
        {".env.example", false},
        {".env.sample", false},
        {".env.template", false},
        {"x.pem", true},
        {"id_rsa.pub", true},
        {"id_ed25519", true},
        {"credentials.json", true},
        {"my.keystore", true},
        {".pem", false},
        {"envelope.txt", false},
        {"keys.md", false},
        // What web stacks and assistants make every day.
        {".envrc", true},
        {".env-local", true},
        {".env_prod", true},
        {"prod.env", true},
        {".dev.vars", true},
        {".npmrc", true},
        {".pypirc", true},
        {".netrc", true},
        {"_netrc", true},
        {".git-credentials", true},
        {".aws/credentials", true},
        {"app.sqlite", true},
        {"app.sqlite3", true},
        {"daten.db", true},
        {"release.jks", true},
        {"server.ppk", true},
        {"AuthKey_ABC.p8", true},
        {"id_ecdsa", true},
        {"id_dsa.pub", true},
        {".streamlit/secrets.toml", true},
        {"prod.tfvars", true},
        {"terraform.tfstate", true},
        {"environment.ts", false},
        {"credentials.md", false},
    };
    for (const auto& [name, secret] : names) EXPECT_EQ(SecretName(name), secret) << name;
    const std::pair<const char*, bool> texts[] = {
        {"KEY=sk-proj-abcdefghijklmnopqrstuvwx", true},
        {"sk-ant-api03-abcdefghijklmnopqrst", true},
        {"sk-short", false},
        {"AWS=AKIAIOSFODNN7EXAMPLE", true},  // 16 characters after AKIA, as AWS issues them
        {"key = \"AIzaSyA-abcdefghijklmnopqrstu\"", true},
        {"xoxb-1234567890-abcdefghij", true},
        {"github_pat_11ABCDEFG0abcdefghijkl", true},
        {"disk-abcdefghijklmnopqrstuvwxyz", false},
        {"-----BEGIN PUBLIC KEY-----", false},
        {"-----BEGIN EC PRIVATE KEY-----", true},
        {"-----BEGIN PGP PRIVATE KEY BLOCK-----", true},
        {"//registry/:_authToken=npm_abcdefghijklmnopqrstuvwxyz0123456789", true},
        {"password = pypi-AgEIcHlwaS5vcmcCJGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6", true},
        {"STRIPE=sk_live_abcdefghijklmnopqrstuvwx", true},
        {"STRIPE=rk_live_abcdefghijklmnopqrstuvwx", true},
        {"HF_TOKEN=hf_abcdefghijklmnopqrstuvwxyzABCDEFGH", true},
        {"GROQ=gsk_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
        {"ghs_abcdefghijklmnopqrstuvwxyz0123", true},
        {"DATABASE_URL=postgres://app:s3cret@db.example:5432/app", true},
        {"MONGO=mongodb+srv://app:s3cret@cluster0.example/test", true},
        {"DATABASE_URL=postgres://app:${DB_PASSWORD}@db/app", false},
        {"DATABASE_URL=postgres://localhost/app", false},
        {"https://example.org/a:b@c", false},
    };
    for (const auto& [text, secret] : texts) EXPECT_EQ(SecretText(text), secret) << text;
    EXPECT_EQ(SecretKind("KEY=sk-proj-abcdefghijklmnopqrstuvwx"), "sk-proj-…");
    EXPECT_EQ(SecretKind("postgres://app:s3cret@db/app"), "postgres://…:…@");
}

TEST_F(Upload, CommitHoldsExactlyTheCheckedPathsAndLeavesTheRestAsItWas) {
    commitFile(wc_, "weg.txt", "x\n");
    writeFile(wc_, ".env", "KEY=1\n");
    writeFile(wc_, "app/.env", "TOKEN=1\n");
    writeFile(wc_, "staged.txt", "vom Assistenten\n");
    git(wc_, {"add", "app/.env", "staged.txt"});
    writeFile(wc_, "index.html", "<h1>Hallo</h1>\n");
    writeFile(wc_, "a*b [1].txt", "literal\n");
    writeFile(wc_, "a-b 1.txt", "not matched by the name above\n");
    fs::remove(wc_ + "/weg.txt");

    CommitRequest request{"Erste Seite", {"index.html", "a*b [1].txt", "weg.txt"}, {}, {}};
    ASSERT_TRUE(CommitPaths(bg, wc_, request).ok());
    EXPECT_THAT(files("HEAD"), UnorderedElementsAre("README", "index.html", "a*b [1].txt"));
    EXPECT_EQ(git(wc_, {"log", "-1", "--format=%s"}), "Erste Seite\n");
    // Still staged, still uncommitted; the unchecked files stay untracked.
    EXPECT_EQ(git(wc_, {"diff", "--cached", "--name-only"}), "app/.env\nstaged.txt\n");
    EXPECT_EQ(git(wc_, {"ls-files", "--others", "--exclude-standard"}), ".env\na-b 1.txt\n");
}

TEST_F(Upload, AlwaysIgnoreWritesGitignoreOnceAndUntracksWithoutDeleting) {
    commitFile(wc_, "prod.pem", "-----BEGIN PRIVATE KEY-----\n");
    writeFile(wc_, ".gitignore", "*.log");  // no line break at the end
    git(wc_, {"add", ".gitignore"});
    git(wc_, {"commit", "-q", "-m", "ignore"});
    writeFile(wc_, "staged.txt", "vom Assistenten\n");
    git(wc_, {"add", "staged.txt"});
    for (int i = 0; i < 3; ++i) writeFile(wc_, "node_modules/p" + std::to_string(i), "x\n");
    writeFile(wc_, "prod.pem", "-----BEGIN PRIVATE KEY-----\nneu\n");
    writeFile(wc_, "index.html", "hallo\n");

    const CommitRequest request{
        "Aufräumen", {"index.html"}, {"node_modules/", "prod.pem"}, {"prod.pem"}};
    ASSERT_TRUE(CommitPaths(bg, wc_, request).ok());
    EXPECT_EQ(readFile(wc_ + "/.gitignore"), "*.log\n/node_modules/\n/prod.pem\n");
    EXPECT_THAT(files("HEAD"), UnorderedElementsAre("README", ".gitignore", "index.html"));
    EXPECT_TRUE(fs::exists(wc_ + "/prod.pem"));
    EXPECT_EQ(git(wc_, {"status", "--porcelain", "--untracked-files=all"}), "A  staged.txt\n");

    // Asked again: nothing is added twice.
    EXPECT_FALSE(AppendIgnore(wc_, {"/node_modules/", "/prod.pem"}).value());
    EXPECT_EQ(readFile(wc_ + "/.gitignore"), "*.log\n/node_modules/\n/prod.pem\n");
}

TEST(IgnoreLines, AnchoredAndEscaped) {
    const std::pair<const char*, const char*> cases[] = {
        {".env", "/.env"},
        {"web/node_modules/", "/web/node_modules/"},
        {"a*b?[c].txt", "/a\\*b\\?\\[c].txt"},
        {"#notiz", "/\\#notiz"},
        {"!wichtig", "/\\!wichtig"},
        {"ende ", "/ende\\ "},
        {"zwei\nzeilen", ""},
    };
    for (const auto& [path, line] : cases) EXPECT_EQ(IgnoreLine(path), line) << path;
}

}  // namespace
}  // namespace gitclone
