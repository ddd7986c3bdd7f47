#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
    // Writes content into file (relative to dir), creating folders as needed.
    static void writeFile(const std::string& dir, const std::string& file,
                          const std::string& content);
    static std::string readFile(const std::string& file);
    // Writes the file and commits it in the working copy dir.
    void commitFile(const std::string& dir, const std::string& file, const std::string& content);

    QTemporaryDir tmp_;
    std::vector<std::unique_ptr<testenv::ScopedEnv>> env_;
};

}  // namespace gittest
