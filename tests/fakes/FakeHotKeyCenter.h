// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/HotKey.h"
#include "platform/gui/HotKeyCenter.h"

#include <QList>

// Registrations that tests press by hand; refuses what it is told to.
class FakeHotKeyCenter final : public HotKeyCenter
{
public:
    QString routeDescription() const override { return QStringLiteral("fake route"); }
    bool needsDesktopBinding() const override { return m_needsDesktopBinding; }

    // Presses the combination as the system would: every live registration of it fires.
    bool press(quint32 keyCode, Qt::KeyboardModifiers modifiers)
    {
        bool fired = false;
        for (HotKey *hotKey : QList<HotKey *>(m_live)) {
            if (hotKey->combination().nativeKeyCode == keyCode &&
                hotKey->combination().modifiers == modifiers) {
                fire(*hotKey);
                fired = true;
            }
        }
        return fired;
    }
    qsizetype liveCount() const { return m_live.size(); }

    QList<QPair<quint32, Qt::KeyboardModifiers>> m_refuse;
    bool m_needsDesktopBinding = false;

protected:
    bool grab(HotKey &hotKey) override
    {
        const KeyCombination &combination = hotKey.combination();
        if (m_refuse.contains(qMakePair(combination.nativeKeyCode, combination.modifiers)))
            return false;
        m_live.append(&hotKey);
        return true;
    }
    void ungrab(HotKey &hotKey) override { m_live.removeAll(&hotKey); }

private:
    QList<HotKey *> m_live;
};
