// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Program-wide relay of live-scroll notifications: any note view posts, and
// every loaded editor that still exists hears it.
class LiveScrollCenter final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void post(QObject *scrollView) { emit didLiveScroll(scrollView); }

    // The line an editor prints for one notification.
    static QString describe(const QObject *scrollView);

signals:
    void didLiveScroll(QObject *scrollView);
};
