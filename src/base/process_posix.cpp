/*
 * Runs a child through QProcess and polls it on the calling thread: wait briefly, move new output
 * to the collector, then check the context and the silence limit. When either ends the run, the
 * child's process group is killed and the output read so far is still returned. A detached start
 * shares the preparation but discards the output and does not wait.
 */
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
    // An environment set on QProcess replaces the inherited one, so the changes are made to a full
    // copy.
    if (!cmd.env.empty() || !cmd.unsetEnv.empty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& name : cmd.unsetEnv) env.remove(QString::fromStdString(name));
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

RunOutput runProgram(const Context& ctx, const std::string& path, const Command& cmd,
                     const RunOptions& options) {
    RunOutput out;
    QProcess p;
    prepare(p, path, cmd);
    p.setProcessChannelMode(options.mergeStreams ? QProcess::MergedChannels
                                                 : QProcess::SeparateChannels);
    // Its own process group, so that killing it also ends the helpers it started (git's remote
    // helpers would otherwise keep running and hold the output pipe open).
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start();
    if (!p.waitForStarted(-1)) {
        out.error = startError(p);
        return out;
    }
    // The child leads its own group, so -pid addresses that group below. The number is kept
    // because processId() gives 0 once the child has ended.
    const auto pid = static_cast<pid_t>(p.processId());
    OutputCollector collected(options);
    const auto drain = [&] {
        const QByteArray o = p.readAllStandardOutput();
        collected.add(false, o.constData(), static_cast<std::size_t>(o.size()));
        // With merged channels, standard error arrives through the standard output read above.
        if (!options.mergeStreams) {
            const QByteArray e = p.readAllStandardError();
            collected.add(true, e.constData(), static_cast<std::size_t>(e.size()));
        }
        collected.deliver();
    };
    // waitForFinished() also returns false when the child is no longer running, so the state check
    // is needed to leave the loop.
    while (!p.waitForFinished(kPollMs) && p.state() != QProcess::NotRunning) {
        drain();
        Error ended = ctx.err();
        if (!ended && collected.silentTooLong()) ended = ErrSilent;
        if (ended) {
            if (options.gracefulEnd) {
                ::kill(-pid, SIGTERM);
                // Returns early if the child ends in time; the SIGKILL below is sent either way,
                // for helpers that are still there.
                p.waitForFinished(static_cast<int>(options.gracefulEnd->count()));
            }
            // Whatever of the group is left (the child, or helpers it started) ends now.
            ::kill(-pid, SIGKILL);
            p.waitForFinished(-1);
            drain();
            collected.finish(out);
            out.error = ended;
            return out;
        }
    }
    // Picks up what came in during the last wait. A child that ends within the first one never
    // enters the loop, and its output is read here.
    drain();
    collected.finish(out);
    if (p.exitStatus() == QProcess::CrashExit) {
        // A crash has no exit status to report, so exitStatus stays empty.
        out.error = ErrCrashed;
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
