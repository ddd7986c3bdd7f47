#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "gitclone/gitclone.h"
#include "support/testenv.h"

namespace gittest {

// A temporary folder and a git that sees none of the machine's or the user's configuration,
// with a fixed identity for commits.
class GitFixture : public ::testing::Test {
  protected:
    void SetUp() override;

    // Full path of name inside the temporary folder.
    std::string path(const std::string& name) const;
    // "file://" URL of the folder name inside the temporary folder.
    std::string fileURL(const std::string& name) const;
    // Runs git in dir (a full path, or empty) and returns its output; the test fails when git does.
    std::string git(const std::string& dir, const std::vector<std::string>& args);
    // A new bare repository name inside the temporary folder; its full path.
    std::string bareRepo(const std::string& name);
    // A bare repository name whose "main" holds one commit of README, made in the working copy
    // "seed"; its full path.
    std::string seededRepo(const std::string& name, const std::string& readme);
    // Writes content into file (relative to dir), creating folders as needed.
    static void writeFile(const std::string& dir, const std::string& file,
                          const std::string& content);
    static std::string readFile(const std::string& file);
    // Writes the file and commits it in the working copy dir.
    void commitFile(const std::string& dir, const std::string& file, const std::string& content);

    QTemporaryDir tmp_;
    std::vector<std::unique_ptr<testenv::ScopedEnv>> env_;
};

// Real git against a bare repository behind a file:// URL, seeded with one commit on "main".
class Repos : public gittest::GitFixture {
  protected:
    void SetUp() override {
        GitFixture::SetUp();
        seededRepo("remote.git", "eins\nzwei\n");
        url_ = fileURL("remote.git");
    }

    // A fresh clone through the code under test.
    std::string cloned(const std::string& name) {
        const std::string wc = path(name);
        const base::Error err = gitclone::Clone(base::Context::background(), url_, wc, {});
        EXPECT_FALSE(err) << err.message();
        return wc;
    }

    std::string remoteFiles(const std::string& repo = "remote.git") {
        return git({}, {"--git-dir", path(repo), "ls-tree", "--name-only", "main"});
    }

    std::string url_;
};

// A deadline for a test's git calls: a hang (a password prompt) fails the test instead of
// blocking the run.
base::Context bounded();

}  // namespace gittest
