// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/LiveScrollCenter.h"

// Formats a non-null object's run-time class name and address as one line of text.
QString LiveScrollCenter::describe(const QObject *scrollView)
{
    // Base 16, unpadded: address 255 prints as 0xff.
    return QStringLiteral("Notification {name = ScrollViewDidLiveScroll; object = <%1: 0x%2>}")
        .arg(QLatin1String(scrollView->metaObject()->className()))
        .arg(quintptr(scrollView), 0, 16);
}
