/*
 * Sets up a private git environment in a temporary folder and runs the real git binary in it.
 * SetUp points HOME and the identity variables there; after that the repository helpers go through
 * git(), where a failed run becomes a test failure. They build on one another: seededRepo uses
 * bareRepo and commitFile, which uses writeFile.
 */
#include "gitfixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/process.h"

namespace gittest {

void GitFixture::SetUp() {
    ASSERT_TRUE(tmp_.isValid());
    const std::string home = path("home");
    std::filesystem::create_directories(home);
    const std::pair<const char*, std::string> vars[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_AUTHOR_NAME", "Test"},
        {"GIT_AUTHOR_EMAIL", "test@example.invalid"},
        {"GIT_COMMITTER_NAME", "Test"},
        {"GIT_COMMITTER_EMAIL", "test@example.invalid"},
    };
    // Must come before the first git call: "config --global" below writes under HOME, which would
    // otherwise be the user's own. env_ keeps the settings alive after SetUp returns.
    for (const auto& [name, value] : vars) {
        env_.push_back(
            std::make_unique<testenv::ScopedEnv>(name, QByteArray::fromStdString(value)));
    }
    // Quiet and the same on every machine.
    git({}, {"config", "--global", "init.defaultBranch", "main"});
    git({}, {"config", "--global", "advice.detachedHead", "false"});
}

std::string GitFixture::path(const std::string& name) const {
    return tmp_.path().toStdString() + "/" + name;
}

std::string GitFixture::fileURL(const std::string& name) const {
    return "file://" + path(name);
}

std::string GitFixture::git(const std::string& dir, const std::vector<std::string>& args) {
    const auto out =
        base::run(base::Context::background(), base::Command{"git", args, dir, {}, {}});
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    // EXPECT does not stop the test, so callers still get the output of a failed run.
    EXPECT_FALSE(out.error) << "git " << joined << "failed: " << out.output;
    return out.output;
}

std::string GitFixture::bareRepo(const std::string& name) {
    git({}, {"init", "--quiet", "--bare", path(name)});
    return path(name);
}

std::string GitFixture::seededRepo(const std::string& name, const std::string& readme) {
    bareRepo(name);
    // The clone always goes to "seed", so a second call in the same test fails on the filled
    // folder.
    git({}, {"clone", "--quiet", fileURL(name), path("seed")});
    commitFile(path("seed"), "README", readme);
    git(path("seed"), {"push", "--quiet", "origin", "main"});
    return path(name);
}

void GitFixture::writeFile(const std::string& dir, const std::string& file,
                           const std::string& content) {
    const auto full = std::filesystem::path(dir) / file;
    std::filesystem::create_directories(full.parent_path());
    // The unnamed stream closes at the end of the statement, so a git run that follows sees the
    // whole content.
    std::ofstream(full, std::ios::binary) << content;
}

// A missing file reads as an empty string.
std::string GitFixture::readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void GitFixture::commitFile(const std::string& dir, const std::string& file,
                            const std::string& content) {
    writeFile(dir, file, content);
    git(dir, {"add", file});
    // Takes along whatever was already staged in dir, and fails when the content is unchanged.
    git(dir, {"commit", "--quiet", "-m", "update " + file});
}

base::Context bounded() {
    return base::Context::withTimeout(base::Context::background(), std::chrono::seconds(60));
}

}  // namespace gittest
