/*
 * Helpers for tests that need a changed environment, a fake program or a running Qt event loop.
 */
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace testenv {

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
    // A variable that was unset stays distinct from an empty one, so the destructor can remove it
    // again.
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        qputenv(name_.constData(), *old_);
    } else {
        qunsetenv(name_.constData());
    }
}

QString writeScript(const QString& dir, const QString& name, const QString& body) {
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n");
    f.write(body.toUtf8());
    f.write("\n");
    // Closed before anyone runs it: the content must be flushed, and Linux refuses to execute a
    // file still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it is tried at least once.
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace testenv
