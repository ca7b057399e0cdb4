// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/KeyCombination.h"

#include <QString>

#include <functional>

class HotKeyCenter;

/**
 * One global shortcut registration: the combination is registered with the
 * system for exactly as long as this object lives. A refused registration
 * still exists; it never fires.
 */
class HotKey final
{
public:
    ~HotKey();
    HotKey(const HotKey &) = delete;
    HotKey &operator=(const HotKey &) = delete;

    const KeyCombination &combination() const { return m_combination; }
    QString name() const { return m_name; }
    bool isRefused() const { return m_refused; }

    void setKeyDownHandler(std::function<void()> handler) { m_keyDown = std::move(handler); }

private:
    friend class HotKeyCenter;
    HotKey(HotKeyCenter &center, KeyCombination combination, QString name);
    void keyDown();

    HotKeyCenter &m_center;
    KeyCombination m_combination;
    QString m_name;
    bool m_refused = false;
    std::function<void()> m_keyDown;
};
