#pragma once

#include <chrono>

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace app {

// One running program per user session. A second start hands over to the running one, which
// brings its window to the front, and ends. Two starts at the same moment are decided by a lock
// file; a socket left by a program that crashed is taken over.
class SingleInstance : public QObject {
  public:
    enum class Role {
        Primary,     // this program runs and listens for later starts
        HandedOver,  // a running program took over: end now, with status 0
        Alone,       // the running program did not answer in time: run without listening
    };

    // name: the local socket's name (full path on Unix); lockPath: the file deciding two starts.
    SingleInstance(QString name, QString lockPath, QObject* parent = nullptr);

    // Connects to a running program or becomes it. Waits at most about `wait` for a running
    // program's answer and for the lock: a program that has just started answers only once its
    // window is built, which on a slow machine's first start takes seconds.
    Role claim(std::chrono::milliseconds wait = std::chrono::seconds(15));

    // The window a later start brings to the front.
    void setWindow(QWidget* window) { window_ = window; }

  private:
    void onConnection();

    QString name_;
    QString lockPath_;
    QLocalServer server_;
    QPointer<QWidget> window_;
};

// The socket name and lock file of this user's session: in the user's runtime folder on Unix,
// per logon session on Windows; both named from the application id.
QString instanceName();
QString instanceLockPath();

// Shows the window, un-minimised, on top and active.
void raiseWindow(QWidget* window);

}  // namespace app
