// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;
class StatusItem;

namespace IconDockWait {

// Runs then (with context alive) once item is docked in a tray, or after
// timeoutMs at the latest: a note shown at start (a cold --toggle) needs the
// icon's place, which the tray gives a few milliseconds after it starts.
void then(const StatusItem &item, QObject *context, std::function<void()> then,
          int timeoutMs = 1000);

} // namespace IconDockWait
