#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>

namespace testenv {

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> old_;
};

// Writes an executable shell script `name` into `dir` and returns its full path.
QString writeScript(const QString& dir, const QString& name, const QString& body);

// Runs the event loop until pred holds or the timeout passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

}  // namespace testenv

// Polls the event loop until the condition holds (at most 10 s), then checks it.
#define TW_EXPECT_EVENTUALLY(cond) EXPECT_TRUE(::testenv::waitUntil([&] { return bool(cond); })) << #cond
#define TW_ASSERT_EVENTUALLY(cond) ASSERT_TRUE(::testenv::waitUntil([&] { return bool(cond); })) << #cond
