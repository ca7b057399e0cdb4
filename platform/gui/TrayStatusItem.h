// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/IconPlace.h"
#include "platform/gui/StatusItem.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QPointer>

#include <memory>

class DBusMenuExporter;
class QSystemTrayIcon;
class StatusNotifierItem;

/**
 * The icon wherever the desktop shows icons: as a StatusNotifierItem of our
 * own (with its menu over DBusMenu) while a StatusNotifierWatcher with a host
 * is on the session bus, else as an XEmbed tray icon (QSystemTrayIcon). It
 * follows panels that start, restart or leave after us.
 */
class TrayStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    explicit TrayStatusItem(QDBusConnection bus, QObject *parent = nullptr);
    ~TrayStatusItem() override;

    bool hasButton() const override { return true; }
    void setImage(const QIcon &icon, const QString &themeName, const QString &toolTip) override;
    void setMenu(QMenu *menu) override;
    void show() override;
    bool isDocked() const override;
    QRect buttonBounds() const override;
    void popUpStatusItemMenu(QMenu *menu) override;
    void showMessage(const QString &title, const QString &text) override;
    bool isInTray() const override;
    void notify(const QString &title, const QString &text) override;

private:
    // The icon, title and menu as they are now, to whichever icon there is.
    void applyImage();
    void publishMenu();
    void watcherAppeared();
    void watcherLeft();
    void askWhetherHostIsThere();
    // A host registered with the watcher (a D-Bus signal: a named slot).
    Q_SLOT void hostRegistered();
    void showEmbedded(bool shown);
    void hostClicked(QPoint at, Click click);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    // The XEmbed icon is made only while no host is registered: Qt decides
    // once per process between XEmbed and its own D-Bus icon.
    std::unique_ptr<QSystemTrayIcon> m_embedded;
    std::unique_ptr<DBusMenuExporter> m_menuExporter;
    std::unique_ptr<StatusNotifierItem> m_item;
    QIcon m_icon;
    QString m_themeName;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
    IconPlace m_iconPlace; // where the host said its last click was, or puts its icons
    bool m_shown = false;
    bool m_hostThere = false;
    bool m_saidNoTray = false;
};
