#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "base/process_platform.h"

namespace base {

namespace {

constexpr int kPollMs = 20;

QProcess* prepare(QProcess& p, const std::string& path, const Command& cmd) {
    p.setProgram(QString::fromStdString(path));
    QStringList args;
    args.reserve(static_cast<qsizetype>(cmd.args.size()));
    for (const auto& a : cmd.args) args << QString::fromStdString(a);
    p.setArguments(args);
    if (!cmd.workDir.empty()) p.setWorkingDirectory(QString::fromStdString(cmd.workDir));
    if (!cmd.env.empty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : cmd.env) {
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        p.setProcessEnvironment(env);
    }
    p.setStandardInputFile(QProcess::nullDevice());
    return &p;
}

Error startError(const QProcess& p) {
    return platform::startFailed(p.errorString().toStdString());
}

}  // namespace

namespace platform {

RunOutput runProgram(const Context& ctx, const std::string& path, const Command& cmd) {
    RunOutput out;
    QProcess p;
    prepare(p, path, cmd);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that killing it also ends the helpers it started (git's remote
    // helpers would otherwise keep running and hold the output pipe open).
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start();
    if (!p.waitForStarted(-1)) {
        out.error = startError(p);
        return out;
    }
    const auto pid = static_cast<pid_t>(p.processId());
    QByteArray buffer;
    auto lastOutput = Context::Clock::now();
    while (!p.waitForFinished(kPollMs) && p.state() != QProcess::NotRunning) {
        const QByteArray chunk = p.readAll();
        if (!chunk.isEmpty()) lastOutput = Context::Clock::now();
        buffer += chunk;
        Error e = ctx.err();
        if (!e && cmd.idleLimit.count() > 0 && Context::Clock::now() - lastOutput > cmd.idleLimit)
            e = ErrNoOutput;
        if (e) {
            ::kill(-pid, SIGKILL);
            p.waitForFinished(-1);
            buffer += p.readAll();
            out.output = buffer.toStdString();
            out.error = e;
            return out;
        }
    }
    buffer += p.readAll();
    out.output = buffer.toStdString();
    if (p.exitStatus() == QProcess::CrashExit) {
        out.error = Error::make("Programm wurde abgebrochen");
        return out;
    }
    out.exitStatus = p.exitCode();
    if (p.exitCode() != 0) {
        out.error = exitedWith(p.exitCode());
    }
    return out;
}

Error startProgram(const std::string& path, const Command& cmd) {
    QProcess p;
    prepare(p, path, cmd);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!p.startDetached()) return startError(p);
    return {};
}

}  // namespace platform

}  // namespace base
