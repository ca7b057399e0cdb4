// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/HotKeyCenter.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantMap>

#include <functional>

// Global shortcuts through the desktop portal (org.freedesktop.portal.
// GlobalShortcuts), for Wayland desktops where no program may grab keys.
// One portal session of a fixed handle token, "scrivlet", for the life of the
// program: desktops without an app id for us (KDE on portal 1.16) name their
// shortcut group after it, so it must not change between runs or when a new
// combination is recorded, which binds again within the same session. The
// desktop may bind the preferred trigger, another one, or none (KDE leaves it
// to its own settings); what it reports is said in routeDescription(). Every
// call is asynchronous: the editor never waits.
class PortalHotKeyCenter final : public QObject, public QDBusContext, public HotKeyCenter
{
    Q_OBJECT

public:
    explicit PortalHotKeyCenter(QString appId, QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);
    ~PortalHotKeyCenter() override;

    QString routeDescription() const override;
    bool needsDesktopBinding() const override { return m_failed || !m_bus.isConnected(); }
    bool hasFailed() const { return m_failed; }

    // "CTRL+ALT+k": the portal's trigger syntax for a combination.
    static QString trigger(const KeyCombination &combination);

    // The session handle token and shortcut id, the same in every run.
    static constexpr char sessionToken[] = "scrivlet";
    static constexpr char shortcutId[] = "toggle";

protected:
    [[nodiscard]] bool grab(HotKey &hotKey) override;
    void ungrab(HotKey &hotKey) override;

private slots:
    void onActivated(const QDBusObjectPath &session, const QString &shortcutId,
                     qulonglong timestamp, const QVariantMap &options);
    void onShortcutsChanged(const QDBusMessage &signal);

private:
    using ResponseHandler = std::function<void(uint, const QVariantMap &)>;
    void request(const QString &method, const QVariantList &arguments, const QString &token,
                 ResponseHandler handler);
    void createSession();
    void bind(HotKey &hotKey);
    void closeSession();
    void fail(const QString &why);
    // Takes the trigger the desktop reports for our shortcut ("" for none).
    void takeReportedTrigger(const QVariant &shortcuts);
    // The portal's bus name changed hands: a session made by the one that
    // left went with it, and the keys are bound again with the next.
    void portalOwnerChanged(const QString &oldOwner, const QString &newOwner);

    enum class SessionState { None, Creating, Ready };
    enum class Binding { Pending, Bound, NotBound };

    QString m_appId;
    QDBusConnection m_bus;
    QDBusServiceWatcher m_portalWatcher;
    QString m_senderPath; // our unique name in request paths
    quint64 m_nextToken = 0;
    QList<HotKey *> m_hotKeys; // live registrations, newest last: the newest is bound
    SessionState m_sessionState = SessionState::None;
    QString m_session;
    QString m_portalOwner; // unique name of the portal that answered us
    Binding m_binding = Binding::Pending;
    QString m_reportedTrigger; // as the desktop describes it
    bool m_registered = false;
    bool m_failed = false;
    bool m_askAgain = false; // once, after the portal came back
};
