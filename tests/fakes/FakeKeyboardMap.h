// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/KeyboardMap.h"

#include <QHash>

// A layout's digits by key code, whatever the modifiers; by default French
// AZERTY's number row, where each digit needs Shift.
class FakeKeyboardMap final : public KeyboardMap
{
public:
    std::optional<int> digitOnKey(quint32 nativeScanCode, quint32) const override
    {
        const auto found = m_digits.constFind(nativeScanCode);
        return found == m_digits.constEnd() ? std::nullopt : std::optional<int>(*found);
    }

    QHash<quint32, int> m_digits = {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 5},
                                    {15, 6}, {16, 7}, {17, 8}, {18, 9}, {19, 0}};
};
