// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

namespace {
struct FakeShortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const FakeShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FakeShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(FakeShortcut)

namespace {

QVariant shortcutsWith(const QString &trigger)
{
    QList<FakeShortcut> list;
    if (!trigger.isNull())
        list << FakeShortcut{QStringLiteral("toggle"),
                             {{QStringLiteral("trigger_description"), trigger}}};
    return QVariant::fromValue(list);
}

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
} // namespace

FakePortal::FakePortal(const QString &connectionName)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
    qDBusRegisterMetaType<FakeShortcut>();
    qDBusRegisterMetaType<QList<FakeShortcut>>();
    m_owned = m_bus.registerService(kService) &&
              m_bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath);
}

FakePortal::~FakePortal()
{
    m_bus.unregisterObject(kPath);
    m_bus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

QString FakePortal::introspect(const QString &) const
{
    return QStringLiteral(
        "<interface name=\"org.freedesktop.portal.GlobalShortcuts\">"
        "<method name=\"CreateSession\"><arg type=\"a{sv}\" direction=\"in\"/>"
        "<arg type=\"o\" direction=\"out\"/></method>"
        "<method name=\"BindShortcuts\"><arg type=\"o\" direction=\"in\"/>"
        "<arg type=\"a(sa{sv})\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
        "<signal name=\"Activated\"><arg type=\"o\"/><arg type=\"s\"/><arg type=\"t\"/>"
        "<arg type=\"a{sv}\"/></signal>"
        "</interface>");
}

QString FakePortal::requestPath(const QDBusMessage &message, const QVariantMap &options)
{
    QString sender = message.service().mid(1);
    sender.replace(u'.', u'_');
    return kPath + QStringLiteral("/request/") + sender + u'/' +
           options.value(QStringLiteral("handle_token")).toString();
}

void FakePortal::respond(const QString &requestPath, uint response, const QVariantMap &results)
{
    // After the method's reply, as a portal does once the user has answered.
    QTimer::singleShot(0, this, [this, requestPath, response, results] {
        QDBusMessage signal = QDBusMessage::createSignal(
            requestPath, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        signal << response << results;
        m_bus.send(signal);
    });
}

bool FakePortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString member = message.member();
    if (message.interface() == u"org.freedesktop.host.portal.Registry" && member == u"Register") {
        calls << member;
        registeredAppId = message.arguments().value(0).toString();
        connection.send(message.createReply());
        return true;
    }
    if (message.interface() == u"org.freedesktop.portal.Session" && member == u"Close") {
        calls << member;
        closedSessions << message.path();
        connection.send(message.createReply());
        return true;
    }
    if (message.interface() != kShortcuts)
        return false;
    calls << member;
    if (mode == Mode::ErrorReply) {
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"),
                                     QStringLiteral("not allowed here")));
        return true;
    }
    if (member == u"CreateSession") {
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
        const QString request = requestPath(message, options);
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString session = kPath + QStringLiteral("/session/") + sender + u'/' +
                                options.value(QStringLiteral("session_handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (mode == Mode::Refuse || refuseSessions > 0) {
            --refuseSessions;
            respond(request, 2, {});
        } else {
            sessions << session;
            respond(request, 0, {{QStringLiteral("session_handle"), session}});
        }
        return true;
    }
    if (member == u"BindShortcuts") {
        const QDBusArgument list = message.arguments().value(1).value<QDBusArgument>();
        QString asked;
        list.beginArray();
        while (!list.atEnd()) {
            QString id;
            QVariantMap properties;
            list.beginStructure();
            list >> id >> properties;
            list.endStructure();
            shortcutIds << id;
            triggers << properties.value(QStringLiteral("preferred_trigger")).toString();
            asked = triggers.constLast();
        }
        list.endArray();
        boundSessions << message.arguments().value(0).value<QDBusObjectPath>().path();
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(3));
        const QString request = requestPath(message, options);
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        const QString answer = bindAnswer == BindAnswer::Echo    ? asked
                               : bindAnswer == BindAnswer::Other ? otherTrigger
                                                                 : QString();
        respond(request, 0, {{QStringLiteral("shortcuts"), shortcutsWith(answer)}});
        return true;
    }
    return false;
}

void FakePortal::activate(const QString &session, const QString &shortcutId)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kShortcuts, QStringLiteral("Activated"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutId << qulonglong(1)
           << QVariantMap();
    m_bus.send(signal);
}

void FakePortal::changeShortcuts(const QString &session, const QString &trigger)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(kPath, kShortcuts, QStringLiteral("ShortcutsChanged"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutsWith(trigger);
    m_bus.send(signal);
}
