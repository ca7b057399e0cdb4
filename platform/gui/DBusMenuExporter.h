// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

/**
 * Publishes a flat QMenu on the session bus as com.canonical.dbusmenu, the
 * menu a StatusNotifierItem host (KDE, GNOME's AppIndicator extension, xfce,
 * lxqt) draws itself. Items carry their title, enabled state and check
 * state; choosing one triggers its action from the event loop. A changed
 * item is sent as ItemsPropertiesUpdated (GNOME's extension reads labels,
 * checks and enabled states only from that), an added or removed one as
 * LayoutUpdated.
 */
class DBusMenuExporter final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    DBusMenuExporter(QMenu *menu, QDBusConnection connection, QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    static QDBusObjectPath objectPath();
    [[nodiscard]] bool isRegistered() const { return m_registered; }

    // A QAction title as DBusMenu writes it: '_' marks the mnemonic.
    static QString labelOf(const QString &actionText);

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                DBusMenuLayoutItem &layout);
    Q_SCRIPTABLE DBusMenuItemList GetGroupProperties(const QList<int> &ids,
                                                     const QStringList &propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString &name);
    Q_SCRIPTABLE void Event(int id, const QString &eventId, const QDBusVariant &data,
                            uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const DBusMenuEventList &events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

signals:
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemsPropertiesUpdated(const DBusMenuItemList &updatedProps,
                                             const DBusMenuItemKeysList &removedProps);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QAction *> items() const;
    QAction *itemById(int id) const;
    QVariantMap propertiesOf(int id, const QStringList &names) const;
    // What every item shows now, by id - 1.
    QList<QVariantMap> snapshot() const;
    // Sent once per turn of the event loop, however many actions changed at once.
    void scheduleUpdate();
    void sendUpdate();

    QPointer<QMenu> m_menu;
    QDBusConnection m_connection;
    uint m_revision = 1;
    QList<QVariantMap> m_published; // what hosts were last told each item shows
    bool m_updateScheduled = false;
    bool m_layoutChanged = false;
    bool m_registered = false;
};
