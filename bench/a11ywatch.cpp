/*
 * Finds out over the accessibility bus whether a process shows a window with a given title.
 * start() sets two switches on the session bus, asks there for the address of the separate
 * accessibility bus and connects to it. showsWindow() then walks down two levels over that
 * connection: from the registry's root to the applications, and from those of the wanted process
 * to their windows. The helpers make blocking calls and turn a failed one into an empty or false
 * result, so a program that doesn't answer looks like one without windows.
 */
#include "a11ywatch.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <utility>
#include <vector>

namespace bench {

namespace {

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// AtspiStateType: the object is on screen.
constexpr int kStateShowing = 25;
// A call waits this long; a program still building its window answers late, not never.
constexpr int kCallMs = 5000;

bool setStatus(const QString& property, bool on) {
    QDBusMessage set = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Set expects its value as a D-Bus variant; the QDBusVariant wrapper gives it that type, where
    // a plain bool would go out as a boolean and not fit the signature.
    set << QStringLiteral("org.a11y.Status") << property << QVariant::fromValue(QDBusVariant(on));
    return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

using Ref = std::pair<QString, QString>;  // bus name, object path

std::vector<Ref> children(QDBusConnection& bus, const Ref& of) {
    QDBusMessage call = QDBusMessage::createMethodCall(of.first, of.second, kAccessible,
                                                       QStringLiteral("GetChildren"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallMs);
    std::vector<Ref> out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return out;
    // The array of (bus name, path) structures arrives undecoded and has to be read in wire order.
    // The argument is const because beginStructure() on a non-const one starts writing instead of
    // reading.
    const auto arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> name >> path;
        arg.endStructure();
        out.emplace_back(name, path.path());
    }
    arg.endArray();
    return out;
}

QVariant property(QDBusConnection& bus, const Ref& of, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        of.first, of.second, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kAccessible << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Get answers with a variant, so the value is unwrapped once more; a failed call gives an
    // invalid QVariant, whose toString() is empty.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

bool showing(QDBusConnection& bus, const Ref& of) {
    QDBusMessage call = QDBusMessage::createMethodCall(of.first, of.second, kAccessible,
                                                       QStringLiteral("GetState"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const auto arg = reply.arguments().first().value<QDBusArgument>();
    std::vector<quint32> words;
    arg.beginArray();
    while (!arg.atEnd()) {
        quint32 w = 0;
        arg >> w;
        words.push_back(w);
    }
    arg.endArray();
    // The states come as bits in 32-bit words: 25 / 32 = 0 and 25 % 32 = 25, so this tests bit 25
    // of the first word. The size check comes first because the array may be empty.
    return words.size() > kStateShowing / 32 &&
           (words[kStateShowing / 32] >> (kStateShowing % 32)) & 1;
}

}  // namespace

std::optional<A11yWatch> A11yWatch::start(QString* why) {
    if (!setStatus(QStringLiteral("IsEnabled"), true) ||
        !setStatus(QStringLiteral("ScreenReaderEnabled"), true)) {
        *why = QStringLiteral("no accessibility bus launcher on the session bus (at-spi2-core)");
        return std::nullopt;
    }
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (!address.isValid()) {
        *why = QStringLiteral("no accessibility bus address: ") + address.error().message();
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y"));
    if (!bus.isConnected()) {
        *why = QStringLiteral("accessibility bus unreachable: ") + bus.lastError().message();
        return std::nullopt;
    }
    return A11yWatch(bus);
}

void A11yWatch::stop() {
    setStatus(QStringLiteral("ScreenReaderEnabled"), false);
    setStatus(QStringLiteral("IsEnabled"), false);
}

// Takes a single look without waiting for the window to appear; a caller that expects one has to
// ask again.
bool A11yWatch::showsWindow(pid_t pid, const QString& title) {
    for (const Ref& app : children(bus_, {kRegistry, kRoot})) {
        // The bus itself names the process behind a connection. An application that left since the
        // list was read gives an invalid reply and is skipped.
        const QDBusReply<uint> owner = bus_.interface()->servicePid(app.first);
        if (!owner.isValid() || static_cast<pid_t>(owner.value()) != pid) continue;
        for (const Ref& window : children(bus_, app)) {
            if (property(bus_, window, QStringLiteral("Name")).toString() == title &&
                showing(bus_, window)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace bench
