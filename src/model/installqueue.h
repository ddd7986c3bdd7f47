#pragma once

#include <deque>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "base/worker.h"
#include "installer/installer.h"

namespace model {

// The application's installations, one at a time (Windows Installer runs one installation at a
// time, and Node.js and npm are one package). It belongs to the application, not to a screen:
// a rebuilt list of tools finds its running and waiting installations here again. Each one runs
// in a worker with a context of its own, so closing the window does not end it.
class InstallQueue : public QObject {
    Q_OBJECT

  public:
    enum class State { Idle, Waiting, Running };

    explicit InstallQueue(QObject* parent = nullptr);

    // The application's queue, a child of the application object, made on first use.
    static InstallQueue* instance();

    // Queues the tool's installation; nothing when it is already waiting or running.
    void enqueue(const std::string& tool);
    State state(const std::string& tool) const;

  signals:
    // A tool's State changed.
    void stateChanged(const QString& tool);
    // An installation ended; the search path is already rebuilt after a success.
    void finished(const QString& tool, const installer::InstallResult& result);

  private:
    void startNext();

    std::deque<std::string> waiting_;
    std::optional<std::string> running_;
    // What workers carry instead of this object: it hands their results over on the UI thread,
    // and only while the object exists.
    const base::UiPostTo<InstallQueue> post_{this};
};

}  // namespace model
