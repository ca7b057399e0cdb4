// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TrayStatusItem.h"

#include "platform/Logging.h"

#include <QCursor>
#include <QMenu>

TrayStatusItem::TrayStatusItem(QObject *parent)
    : StatusItem(parent)
    , m_icon(this)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayStatusItem::onActivated);
}

void TrayStatusItem::setImage(const QIcon &icon, const QString &toolTip)
{
    m_icon.setIcon(icon);
    m_icon.setToolTip(toolTip);
}

void TrayStatusItem::show()
{
    // Qt docks the icon by itself once a tray host appears; say so once.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCWarning(lcTray) << "No system tray is running yet; the Scrivlet icon will appear when "
                             "one starts.";
    m_icon.show();
}

QRect TrayStatusItem::buttonBounds() const
{
    const QRect rect = m_icon.geometry();
    return rect.isValid() && !rect.isEmpty() ? rect : QRect();
}

void TrayStatusItem::popUpStatusItemMenu(QMenu *menu)
{
    if (!menu)
        return;
    const QRect bounds = buttonBounds();
    menu->popup(bounds.isEmpty() ? QCursor::pos() : bounds.bottomLeft() + QPoint(0, 1));
}

void TrayStatusItem::showMessage(const QString &title, const QString &text)
{
    constexpr int kShownMs = 20000; // long enough to read twice
    m_icon.showMessage(title, text, QSystemTrayIcon::Warning, kShownMs);
}

void TrayStatusItem::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        // On an XEmbed tray the second press of a quick pair arrives only as
        // DoubleClick: it is a click like any other (open, then close).
        emit clicked(Click::Left);
        break;
    case QSystemTrayIcon::Context: emit clicked(Click::Right); break;
    default: break;
    }
}
