// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsWindowController.h"

#include "platform/gui/AccessibleWindowRole.h"
#include "platform/gui/WindowKeys.h"
#include "settings/SettingsViewController.h"
#include "settings/ShortcutRecorder.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

// Hosts one settings panel in a window of its own and gives that panel first call on the keyboard
// while it records a shortcut. The constructor filters events for the whole application, so
// eventFilter sees a key before the focused widget does and lets it pass unless the panel is
// listening.
SettingsWindowController::SettingsWindowController(SettingsViewController *panel)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint)
    , m_panel(panel)
{
    setObjectName(QStringLiteral("settingsWindow"));
    // Create it with new: close() leads to deletion, so a pointer kept elsewhere must be a guarded
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Scrivlet Settings"));
    AccessibleWindowRole::set(*this, QAccessible::Dialog);
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // the panel's size, not resizable
    layout->addWidget(panel);

    auto *closeAction = new QAction(this);
    // Ctrl+W or Escape (while recording, the recorder takes every key first).
    closeAction->setShortcuts(windowCloseKeys());
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
    qApp->installEventFilter(this);
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !m_panel->isListening())
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Several settings windows can be open, each with its own filter; this keeps one from taking
    // another's keys.
    if (!widget || widget->window() != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        if (!ShortcutRecorder::isModifierKey(key->key()))
            event->accept(); // no shortcut of ours fires: the key comes as a press
        return false;
    }
    // True ends the press here; false lets it go on to the focused widget.
    return m_panel->keyDown(*key);
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::showWindow()
{
    show();
    raise();
    activateWindow();
}
