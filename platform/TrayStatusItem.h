// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/StatusItem.h"

#include <QSystemTrayIcon>

// StatusItem over QSystemTrayIcon (XEmbed tray or StatusNotifierItem host).
class TrayStatusItem final : public StatusItem
{
    Q_OBJECT

public:
    explicit TrayStatusItem(QObject *parent = nullptr);

    bool hasButton() const override { return true; }
    void setImage(const QIcon &icon, const QString &toolTip) override;
    void show() override;
    // Empty when the tray does not tell where the icon is; popUpStatusItemMenu then opens the menu
    // at the mouse pointer.
    QRect buttonBounds() const override;
    void popUpStatusItemMenu(QMenu *menu) override;
    void showMessage(const QString &title, const QString &text) override;

private:
    // Trigger and DoubleClick become a left click, Context a right click; other reasons emit
    // nothing.
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon m_icon;
};
