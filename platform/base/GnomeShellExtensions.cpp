// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/GnomeShellExtensions.h"

#include "platform/base/Logging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {
// Asks GNOME Shell over D-Bus about a short list of tray extensions, one at a time, and switches
// one on when told to. findDisabledTrayExtension() starts at index 0; the reply handler in ask()
// then stops, reports the extension by signal or asks about the next index. Nothing blocks:
// answers arrive later through the event loop, and a failed enable() comes back as enableFailed().
const QString kService = QStringLiteral("org.gnome.Shell");
const QString kPath = QStringLiteral("/org/gnome/Shell");
const QString kInterface = QStringLiteral("org.gnome.Shell.Extensions");
// The shell's ExtensionState values.
constexpr int kEnabled = 1;
constexpr int kUninstalled = 99;

QDBusMessage shellCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}
} // namespace

GnomeShellExtensions::GnomeShellExtensions(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{}

QStringList GnomeShellExtensions::trayExtensionIds()
{
    return {QStringLiteral("ubuntu-appindicators@ubuntu.com"),
            QStringLiteral("appindicatorsupport@rgcjonas.gmail.com")};
}

void GnomeShellExtensions::findDisabledTrayExtension()
{
    if (m_bus.isConnected())
        ask(0);
}

void GnomeShellExtensions::ask(int index)
{
    const QStringList ids = trayExtensionIds();
    if (index >= ids.size())
        return;
    QDBusMessage call = shellCall(QStringLiteral("GetExtensionInfo"));
    call << ids[index];
    // The watcher is a child of this object, so if the object goes first, the handler never runs
    // on a dead one.
    auto *watch = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this,
            [this, index, ids](QDBusPendingCallWatcher *done) {
                done->deleteLater();
                const QDBusMessage reply = done->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                    return; // no GNOME Shell: nothing to offer
                const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
                // An unknown uuid gives an empty answer, or the "uninstalled" state.
                const QVariant state = info.value(QStringLiteral("state"));
                const int value = state.isValid() ? int(state.toDouble()) : kUninstalled;
                qCDebug(lcTray) << "shell extension" << ids[index] << "state" << value;
                if (value == kEnabled)
                    return; // on already: its tray is simply not up yet
                // Any other state counts as installed but off. The search ends here, so it emits
                // at most one signal.
                if (value != kUninstalled) {
                    emit disabledTrayExtensionFound(ids[index]);
                    return;
                }
                ask(index + 1);
            });
}

void GnomeShellExtensions::enable(const QString &uuid)
{
    // Extensions switched off as a whole would keep this one off too.
    QDBusMessage allowAll = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Properties.Set expects a D-Bus variant as its value; a bare bool would go out with the wrong
    // signature.
    allowAll << kInterface << QStringLiteral("UserExtensionsEnabled")
             << QVariant::fromValue(QDBusVariant(true));
    // The reply is not awaited. Messages from one connection to one receiver keep their order, so
    // the shell gets this before EnableExtension.
    m_bus.asyncCall(allowAll);

    QDBusMessage call = shellCall(QStringLiteral("EnableExtension"));
    call << uuid;
    auto *watch = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        // Only a reply carrying true is success; false or an empty reply gives the general text
        // below, an error its own message.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().constFirst().toBool())
            return;
        const QString why = reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage()
                                                                       : tr("GNOME refused.");
        qCWarning(lcTray).noquote() << "Could not enable the tray extension:" << why;
        emit enableFailed(why);
    });
}
