#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "applog/applog.h"
#include "base/appid.h"

namespace app {

namespace {

// What the running program says first (its process id, so that a later start can let it take
// the foreground on Windows) and what it answers once the window is raised.
constexpr char kHello[] = "tidewillow ";
constexpr char kActivate[] = "activate\n";
constexpr char kDone[] = "raised\n";

QByteArray readLine(QLocalSocket& socket, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!socket.canReadLine()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !socket.waitForReadyRead(static_cast<int>(left.count())))
            return {};
    }
    return socket.readLine(256);
}

#ifdef Q_OS_WIN
QString sessionSuffix() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return QStringLiteral("-%1-%2").arg(qEnvironmentVariable("USERNAME")).arg(session);
}
#endif

}  // namespace

SingleInstance::SingleInstance(QString name, QString lockPath, QObject* parent)
    : QObject(parent), name_(std::move(name)), lockPath_(std::move(lockPath)) {
    // Only this user may connect.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::Role SingleInstance::claim(std::chrono::milliseconds wait) {
    QDir().mkpath(QFileInfo(lockPath_).absolutePath());
    QLockFile lock(lockPath_);
    // Held only while deciding; a lock of a process that is gone is stale at once.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(static_cast<int>(wait.count()))) {
        applog::error("single instance: the start lock stayed taken; running alone");
        return Role::Alone;
    }

    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(static_cast<int>(wait.count()))) {
        const QByteArray hello = readLine(socket, wait);
        if (hello.startsWith(kHello)) {
#ifdef Q_OS_WIN
            // This start has the user's click behind it; it lets the running program take the
            // foreground, which Windows otherwise refuses to a program in the background.
            AllowSetForegroundWindow(
                static_cast<DWORD>(hello.mid(sizeof(kHello) - 1).trimmed().toULong()));
#endif
            socket.write(kActivate);
            socket.waitForBytesWritten(static_cast<int>(wait.count()));
            if (readLine(socket, wait) == kDone) return Role::HandedOver;
        }
        applog::error("single instance: the running program did not answer; running alone");
        return Role::Alone;
    }

    // Nobody listens: whatever is left under the name belongs to a program that ended.
    QLocalServer::removeServer(name_);
    if (!server_.listen(name_)) {
        applog::error("single instance: cannot listen: " + server_.errorString().toStdString());
        return Role::Alone;
    }
    return Role::Primary;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine(256) != kActivate) continue;
                if (window_) raiseWindow(window_);
                applog::info(std::string("second start handed over; window raised (visible ") +
                             (window_ && window_->isVisible() ? "yes" : "no") + ", minimised " +
                             (window_ && window_->isMinimized() ? "yes" : "no") + ")");
                socket->write(kDone);
                socket->flush();
            }
        });
        socket->write(kHello + QByteArray::number(QCoreApplication::applicationPid()) + "\n");
        socket->flush();
    }
}

QString instanceName() {
#ifdef Q_OS_WIN
    return QString::fromLatin1(base::AppID) + sessionSuffix();
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QString::fromLatin1(base::AppID) + QStringLiteral(".socket"));
#endif
}

QString instanceLockPath() {
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath())
        .filePath(QString::fromLatin1(base::AppID) + sessionSuffix() + QStringLiteral(".lock"));
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QString::fromLatin1(base::AppID) + QStringLiteral(".lock"));
#endif
}

void raiseWindow(QWidget* window) {
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace app
