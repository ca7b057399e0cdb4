// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class HotKeyCenter;

/**
 * One global shortcut registration: the combination (X keycode and Carbon
 * modifier mask) is registered with the system for exactly as long as this
 * object lives. A refused registration still exists; it never fires.
 */
class HotKey final
{
public:
    ~HotKey();
    HotKey(const HotKey &) = delete;
    HotKey &operator=(const HotKey &) = delete;

    quint32 keyCode() const { return m_keyCode; }
    quint32 carbonMask() const { return m_carbonMask; }
    QString name() const { return m_name; }
    QString keyName() const { return m_keyName; }
    bool isRefused() const { return m_refused; }

    void setKeyDownHandler(std::function<void()> handler) { m_keyDown = std::move(handler); }

private:
    friend class HotKeyCenter;
    HotKey(HotKeyCenter &center, quint32 keyCode, quint32 carbonMask, QString name,
           QString keyName);
    void keyDown();

    HotKeyCenter &m_center;
    quint32 m_keyCode;
    quint32 m_carbonMask;
    QString m_name;
    QString m_keyName;
    bool m_refused = false;
    std::function<void()> m_keyDown;
};
