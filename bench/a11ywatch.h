#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QString>
#include <optional>

// Looks at the accessibility bus the way a screen reader does: through the registry's desktop,
// the applications registered there and their windows.
namespace bench {

class A11yWatch {
  public:
    // Turns accessibility on for programs started from now on (the switch a screen reader sets
    // on the session bus) and connects to the accessibility bus; nullopt when there is none.
    static std::optional<A11yWatch> start(QString* why);
    // Turns it off again for programs started later.
    void stop();

    // True once the program `pid` is registered and shows a window titled `title`.
    bool showsWindow(pid_t pid, const QString& title);

  private:
    explicit A11yWatch(QDBusConnection bus) : bus_(std::move(bus)) {}
    QDBusConnection bus_;
};

}  // namespace bench
