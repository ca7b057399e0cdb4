// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>

class QIcon;
class QMenu;

/**
 * The program's one icon in the desktop's status area (system tray).
 * The shell wires clicked() to its toggle; tests use a fake.
 */
class StatusItem : public QObject
{
    Q_OBJECT

public:
    enum class Click { Left, Right };
    Q_ENUM(Click)

    using QObject::QObject;

    // False when the icon has nothing the user could click (no tray at all).
    virtual bool hasButton() const = 0;
    // themeName: the theme's symbolic icon, for hosts that tint it; may be empty.
    virtual void setImage(const QIcon &icon, const QString &themeName, const QString &toolTip) = 0;
    // The menu the host shows for the icon where it draws menus itself.
    virtual void setMenu(QMenu *menu) = 0;
    virtual void show() = 0;
    // True once a tray shows the icon: an XEmbed tray has docked it, or a
    // host reads it.
    virtual bool isDocked() const { return hasButton(); }
    // The icon's rectangle on screen in global coordinates, or an empty rect
    // when the tray host does not say where the icon is.
    virtual QRect buttonBounds() const = 0;
    // Pops menu up at the icon (or the pointer), away from the panel's edge,
    // without blocking.
    virtual void popUpStatusItemMenu(QMenu *menu) = 0;
    // A passing warning at the icon: the desktop's notification where the
    // tray host has them, else a balloon.
    virtual void showMessage(const QString &title, const QString &text) = 0;
    // True while the desktop has a tray or panel for the icon (isDocked() says
    // whether it has taken the icon in yet); false where the desktop has none.
    virtual bool isInTray() const = 0;
    // The desktop's own notification, wherever the icon is (or is not).
    virtual void notify(const QString &title, const QString &text) = 0;

signals:
    void clicked(StatusItem::Click click);
};
