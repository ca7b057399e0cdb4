// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/FocusSettle.h"

#include "platform/base/Logging.h"

#include <QGuiApplication>
#include <QWindow>

#include <utility>

// Holds one call back while Qt's focus window is a hidden one. A focus change or the single-shot
// deadline releases it, whichever comes first, and both end in runPending.
FocusSettle::FocusSettle(QObject *parent, int maxWaitMs)
    : QObject(parent)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(maxWaitMs);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        qCDebug(lcTray) << "the focus stayed on a hidden window; going on";
        runPending();
    });
    // Queued: the change is taken in (the deactivation and its closing of
    // popups done) before the call runs.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusSettle::focusChanged,
            Qt::QueuedConnection);
}

FocusSettle::~FocusSettle() = default;

bool FocusSettle::isSettled()
{
    const QWindow *focus = QGuiApplication::focusWindow();
    return !focus || focus->isVisible();
}

void FocusSettle::whenSettled(std::function<void()> call)
{
    m_pending = std::move(call);
    if (isSettled()) {
        runPending();
        return;
    }
    // A replacement call does not restart the timer, so the limit counts from the first call that
    // had to wait.
    if (!m_deadline.isActive())
        m_deadline.start();
}

void FocusSettle::focusChanged()
{
    if (m_pending && isSettled())
        runPending();
}

void FocusSettle::runPending()
{
    m_deadline.stop();
    // Emptied before it runs, so a call that uses whenSettled again can store a new one.
    if (auto call = std::exchange(m_pending, {}))
        call();
}
