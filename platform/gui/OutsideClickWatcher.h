// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

/**
 * Tells of every mouse button press on the X display while it watches,
 * in whatever window (XInput 2 raw events on the root window: nothing is
 * grabbed, the click goes where it goes). The window manager's focus change
 * and Qt's deactivation arrive some 100 ms after such a click; this arrives
 * with it. Does nothing where there is no X server with XInput 2.
 */
class OutsideClickWatcher final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit OutsideClickWatcher(QObject *parent = nullptr);
    ~OutsideClickWatcher() override;

    // Watching costs nothing while stopped: the selection is removed.
    void start();
    void stop();
    // Looks XInput 2 up now, not at the first start(): a round trip to the X
    // server, unless Qt's xcb platform has asked already (xcb keeps the answer).
    void prepare();
    bool isWatching() const { return m_watching; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void pressed();

private:
    void select(bool on);

    int m_opcode = -1; // XInput's major opcode, once known; 0 when there is none
    bool m_watching = false;
};
