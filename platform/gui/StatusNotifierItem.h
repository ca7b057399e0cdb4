// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPoint>

/**
 * The icon as a StatusNotifierItem (org.kde.StatusNotifierItem) on the
 * session bus: its own service name, the object /StatusNotifierItem, the
 * icon as pixmaps (and a theme name where the host tints symbolic icons),
 * the menu's object path. registerWithWatcher() announces it to the
 * desktop's StatusNotifierWatcher; the host's clicks come back as signals,
 * with the point the host gives on screen (a null point from a host whose
 * points are not on the screen but in its icon, as waybar's).
 */
class StatusNotifierItem final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(SniIconPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(SniIconPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(SniIconPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)

public:
    StatusNotifierItem(const QString &id, QDBusObjectPath menuPath, QDBusConnection connection,
                       QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    [[nodiscard]] bool isPublished() const { return m_published; }
    QString serviceName() const { return m_serviceName; }

    // themeName empty: the host draws the pixmaps only.
    void setIcon(const QIcon &icon, const QString &themeName, const QString &themePath);
    void setTitle(const QString &title);

    // Tells the watcher about the item; call again when a new watcher appears.
    void registerWithWatcher();

    // True for a host program whose Activate and ContextMenu points are
    // relative to its icon, not the screen.
    static bool givesIconRelativePoints(const QString &program);
    // What RegisterStatusNotifierItem names for a watcher run by program:
    // the item's bus name, or its object path where the watcher keeps
    // items named by their bus name badly.
    static QString registrationFor(const QString &watcherProgram, const QString &serviceName);

    // Pixmaps of icon in the sizes panels use, in the wire's byte order.
    static SniIconPixmapList pixmapsOf(const QIcon &icon);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_id; }
    QString title() const { return m_title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return m_menuPath; }
    QString iconName() const { return m_iconName; }
    SniIconPixmapList iconPixmap() const { return m_pixmaps; }
    QString iconThemePath() const { return m_iconThemePath; }
    QString emptyName() const { return {}; }
    SniIconPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return SniToolTip{{}, {}, m_title, {}}; }

    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString &orientation);

signals:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString &status);

    // The host's clicks, at the point it gives (global coordinates).
    void activated(QPoint at);
    void contextMenuRequested(QPoint at);

private:
    // The point a call from the host gives, on screen; null where it is not.
    QPoint screenPoint(int x, int y);

    QString m_id;
    QDBusObjectPath m_menuPath;
    QDBusConnection m_connection;
    QString m_serviceName;
    QString m_title;
    QString m_iconName;
    QString m_iconThemePath;
    SniIconPixmapList m_pixmaps;
    bool m_published = false;
    QHash<QString, bool> m_relativeCallers; // by unique bus name, asked once each
};
