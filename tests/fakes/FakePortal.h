// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

// A desktop portal with the GlobalShortcuts interface (and the host app
// registry), written from the published interface, on its own connection to
// a private session bus. It answers every request at once.
class FakePortal final : public QDBusVirtualObject
{
    Q_OBJECT

public:
    enum class Mode { Accept, ErrorReply, Refuse };
    // What BindShortcuts answers: the trigger asked for (GNOME-like), no
    // shortcut at all (KDE 5.27, which leaves keys to its settings), or another.
    enum class BindAnswer { Echo, Empty, Other };

    explicit FakePortal(const QString &connectionName);
    ~FakePortal() override;

    bool isOwned() const { return m_owned; }
    void activate(const QString &session, const QString &shortcutId = QStringLiteral("toggle"));
    // ShortcutsChanged, as after the user assigned trigger in the desktop's settings.
    void changeShortcuts(const QString &session, const QString &trigger);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    Mode mode = Mode::Accept;
    int refuseSessions = 0; // CreateSessions refused before the mode applies
    BindAnswer bindAnswer = BindAnswer::Echo;
    QString otherTrigger = QStringLiteral("Meta+N");
    QStringList calls; // "Register", "CreateSession", "BindShortcuts", "Close" in order
    QString registeredAppId;
    QStringList sessions;      // session handles handed out
    QStringList boundSessions; // the session of each BindShortcuts
    QStringList closedSessions;
    QStringList triggers; // preferred_trigger of each bound shortcut
    QStringList shortcutIds;

private:
    QString requestPath(const QDBusMessage &message, const QVariantMap &options);
    void respond(const QString &requestPath, uint response, const QVariantMap &results);

    QDBusConnection m_bus;
    bool m_owned = false;
};
