// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/HotKeyCenter.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <memory>

struct xcb_connection_t;

// Global shortcuts as passive key grabs on the X root window, one for each
// Lock/NumLock variant; key presses arrive through a native event filter.
class X11HotKeyCenter final : public HotKeyCenter, public QAbstractNativeEventFilter
{
public:
    // Null when the application is not connected to an X server.
    static std::unique_ptr<X11HotKeyCenter> create();
    ~X11HotKeyCenter() override;

    QString routeDescription() const override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // X modifier bits for Qt's, with the given Mod bits for Alt and Super.
    static quint16 xModifiers(Qt::KeyboardModifiers modifiers, quint16 altMask, quint16 superMask);

protected:
    [[nodiscard]] bool grab(HotKey &hotKey) override;
    void ungrab(HotKey &hotKey) override;

private:
    X11HotKeyCenter(xcb_connection_t *connection, quint32 root);
    void readModifierMap();
    bool grabVariants(const HotKey &hotKey, bool grab);
    quint16 modifiersOf(const HotKey &hotKey) const;

    xcb_connection_t *m_connection;
    quint32 m_root;
    quint16 m_numLockMask = 0;
    quint16 m_altMask = 0x08;   // Mod1 unless the map says otherwise
    quint16 m_superMask = 0x40; // Mod4 unless the map says otherwise
    QList<HotKey *> m_grabbed;
    HotKey *m_held = nullptr;  // pressed and not yet released: repeats do not fire
    quint32 m_releaseTime = 0; // without detectable auto-repeat a repeat is release+press at once
};
