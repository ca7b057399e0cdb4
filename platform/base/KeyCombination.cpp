// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/KeyCombination.h"

#include <QStringList>

// Collects the parts in a fixed order and joins them, so no stray plus sign appears: Ctrl with an
// empty key gives "Ctrl".
QString KeyCombination::displayName() const
{
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("Super");
    // Longer names keep their case: "Space" stays "Space".
    if (!key.isEmpty())
        parts << (key.size() == 1 ? key.toUpper() : key);
    return parts.join(u'+');
}
