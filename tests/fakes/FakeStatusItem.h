// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/StatusItem.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>

// A status item that tests click by hand and that records menu pop-ups.
class FakeStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    using StatusItem::StatusItem;

    bool hasButton() const override { return m_hasButton; }
    void setImage(const QIcon &icon, const QString &themeName, const QString &toolTip) override
    {
        m_icon = icon;
        m_themeName = themeName;
        m_toolTip = toolTip;
    }
    void setMenu(QMenu *menu) override { m_menu = menu; }
    void show() override { m_shown = true; }
    QRect buttonBounds() const override { return m_bounds; }
    void popUpStatusItemMenu(QMenu *menu) override
    {
        ++m_menuPopUps;
        m_lastMenu = menu;
    }

    void showMessage(const QString &title, const QString &text) override
    {
        m_messages.append(title + u'\n' + text);
    }

    bool isInTray() const override { return m_inTray; }
    void notify(const QString &title, const QString &text) override
    {
        m_notifications.append(title + u'\n' + text);
    }

    void click(Click which) { emit clicked(which); }

    bool m_hasButton = true;
    bool m_shown = false;
    bool m_inTray = true;
    QIcon m_icon;
    QString m_themeName;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
    QRect m_bounds{600, 0, 22, 22};
    int m_menuPopUps = 0;
    QPointer<QMenu> m_lastMenu;
    QStringList m_messages;      // title and text of each, one line apart
    QStringList m_notifications; // the same, for the desktop's notifications
};
