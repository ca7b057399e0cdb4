// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/IconDockWait.h"

#include "platform/base/Logging.h"
#include "platform/gui/StatusItem.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

namespace {
// Waits for the status icon by polling: check() either runs the callback or schedules itself again
// after kPollMs. The deadline is fixed once in then() and handed from round to round, so polling
// does not extend it.
constexpr int kPollMs = 10;

void check(QPointer<const StatusItem> item, QPointer<QObject> context, std::function<void()> then,
           QDeadlineTimer deadline)
{
    // Without its context the callback is dropped, not run.
    if (!context)
        return;
    // A destroyed item also ends the wait, as it can no longer dock.
    if (!item || item->isDocked() || deadline.hasExpired()) {
        if (item && !item->isDocked())
            qCDebug(lcTray) << "the icon is not docked yet; showing the note without its place";
        then();
        return;
    }
    // context is the timer's receiver too, so a pending round dies with it. The lambda is mutable
    // so that the callback can be moved on.
    QTimer::singleShot(kPollMs, context,
                       [item, context, then = std::move(then), deadline]() mutable {
                           check(item, context, std::move(then), deadline);
                       });
}
} // namespace

namespace IconDockWait {

void then(const StatusItem &item, QObject *context, std::function<void()> then, int timeoutMs)
{
    // The first check runs at once: for an item already docked, the callback runs before this
    // returns.
    check(&item, context, std::move(then), QDeadlineTimer(timeoutMs));
}

} // namespace IconDockWait
