// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SessionBus.h"

#include "platform/Logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

// Lists the names on the session bus, takes a name for this process and calls methods on whichever
// process owns one. claim exports this object at the path and interface that callOn addresses, so
// a call from one process arrives at the scriptable slots of another. handOver first checks that
// the owner speaks this interface, and works over a connection of its own. Calls made through
// callOn block the caller for up to five seconds.
SessionBus::SessionBus(QObject *parent)
    : QObject(parent)
{}

QStringList SessionBus::bundleIdentifiers() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    QStringList names = bus.interface()->registeredServiceNames().value();
    names.removeIf([](const QString &name) { return name.startsWith(u':'); }); // unique names
    return names;
}

SessionBus::Claim SessionBus::claim(const QString &name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::NoBus;
    // DontQueueService makes the request for a taken name fail at once, instead of leaving this
    // process in line to inherit it later.
    const auto reply =
        bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    // A reply that is itself an error also counts as taken, so Owned is returned only when the bus
    // confirmed the name.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return Claim::TakenByAnother;
    bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots);
    return Claim::Owned;
}

namespace {

bool callOn(QDBusConnection &bus, const QString &name, const QString &method,
            const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(name, QLatin1String(SessionBus::objectPath),
                                       QLatin1String(SessionBus::interfaceName), method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCDebug(lcShell) << "call" << method << "on" << name << "failed:" << reply.errorMessage();
        return false;
    }
    return true;
}

// Whether the owner of name exports our object with our interface: any
// program of the user may take a name, and a call that some other program
// happens to answer must not pass for a hand-over.
bool speaksOurInterface(QDBusConnection &bus, const QString &name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        name, QLatin1String(SessionBus::objectPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toString().contains(
               QLatin1String("<interface name=\"") + QLatin1String(SessionBus::interfaceName) +
               u'"');
}

} // namespace

bool SessionBus::call(const QString &name, const QString &method, const QVariantList &arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // True means that the method was answered without an error; values in the reply are dropped.
    return bus.isConnected() && callOn(bus, name, method, arguments);
}

SessionBus::Handover SessionBus::handOver(const QString &name, const QString &method,
                                          const QVariantList &arguments)
{
    const QString connectionName = QStringLiteral("scrivlet-handover");
    Handover result = Handover::NoneRunning;
    {
        // The inner block destroys this QDBusConnection before disconnectFromBus runs: the
        // connection closes only once no copy refers to it.
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        if (bus.isConnected() && bus.interface() &&
            bus.interface()->isServiceRegistered(name).value()) {
            // The interface is checked before the method is sent, so an unrelated owner of the
            // name gets an introspection request but not the call.
            result = !speaksOurInterface(bus, name)         ? Handover::NotScrivlet
                     : callOn(bus, name, method, arguments) ? Handover::Answered
                                                            : Handover::NotAnswering;
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return result;
}
