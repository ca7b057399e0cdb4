// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Runs a call once Qt no longer takes a hidden window of ours for the
// focused one. WORKAROUND (Qt 6.4, xcb): a focused window that is hidden
// keeps Qt's focus until the window system has taken it away; on X11 Qt then
// waits 100 ms for a focus-in elsewhere before it deactivates the
// application, and the deactivation closes every open popup. A menu popped
// up inside those 100 ms (a right click on the icon just after the note
// closed on a click elsewhere) closed again a moment after it opened.
class FocusSettle final : public QObject
{
    Q_OBJECT

public:
    explicit FocusSettle(QObject *parent = nullptr, int maxWaitMs = 250);
    ~FocusSettle() override;

    // Runs call now when the focus is settled; else once it has moved on, or
    // after maxWaitMs at the latest. A call given meanwhile replaces the waiting one.
    void whenSettled(std::function<void()> call);

private:
    static bool isSettled();
    void focusChanged();
    void runPending();

    std::function<void()> m_pending;
    QTimer m_deadline;
};
