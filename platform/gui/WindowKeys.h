// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>

// The keys that close a small window here: the platform's Close (Ctrl+W,
// Ctrl+F4), Ctrl+W where the platform theme leaves it out, and Escape.
inline QList<QKeySequence> windowCloseKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    if (!keys.contains(ctrlW))
        keys << ctrlW;
    keys << QKeySequence(Qt::Key_Escape);
    return keys;
}
