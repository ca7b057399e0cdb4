// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HotKeyCenter.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <functional>

// Global shortcuts through the desktop portal (org.freedesktop.portal.
// GlobalShortcuts), for Wayland desktops where no program may grab keys.
// Each registration gets its own portal session with one shortcut whose
// preferred trigger is the recorded combination; the desktop may ask the user
// to confirm or change it. Every call is asynchronous: the editor never waits.
class PortalHotKeyCenter final : public QObject, public QDBusContext, public HotKeyCenter
{
    Q_OBJECT

public:
    explicit PortalHotKeyCenter(QString appId, QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);
    ~PortalHotKeyCenter() override;

    QString routeDescription() const override;
    bool hasFailed() const { return m_failed; }

    // "CTRL+ALT+k": the portal's trigger syntax for a Carbon mask and key name.
    static QString trigger(quint32 carbonMask, const QString &keyName);

protected:
    bool grab(HotKey &hotKey) override;
    void ungrab(HotKey &hotKey) override;

private slots:
    void onActivated(const QDBusObjectPath &session, const QString &shortcutId,
                     qulonglong timestamp, const QVariantMap &options);

private:
    using ResponseHandler = std::function<void(uint, const QVariantMap &)>;
    void request(const QString &method, const QVariantList &arguments, const QString &token,
                 ResponseHandler handler);
    void bind(HotKey &hotKey, const QString &session);
    void closeSession(const QString &session);
    void fail(const QString &why);

    QString m_appId;
    QDBusConnection m_bus;
    QString m_senderPath; // our unique name in request paths
    quint64 m_nextToken = 0;
    QHash<HotKey *, QString> m_sessions; // live registrations → their session ("" until made)
    QString m_portalOwner;               // unique name of the portal that answered us
    bool m_registered = false;
    bool m_failed = false;
};
