// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteEdit.h"

#include <algorithm>
#include <vector>

bool NoteEdit::absorb(const NoteEdit &next)
{
    const qsizetype end = at + inserted.size();
    if (next.at == end && next.removed == 0) { // typing on
        inserted += next.inserted;
        return true;
    }
    // Backspace over what was just typed (and perhaps typing again there).
    if (next.at + next.removed == end && next.removed <= inserted.size()) {
        inserted.chop(next.removed);
        inserted += next.inserted;
        return true;
    }
    return false;
}

std::optional<QString> NoteEdit::apply(const QString &base, const QList<NoteEdit> &edits)
{
    if (edits.isEmpty())
        return base;
    // A gap buffer: the text is buf[0, gapStart) + buf[gapEnd, end). Edits
    // near each other move the gap a little; a replace of a whole 20 MB
    // note per edit would move all of it each time.
    qsizetype capacity = base.size();
    for (const NoteEdit &edit : edits)
        capacity += edit.inserted.size();
    std::vector<char16_t> buf(static_cast<size_t>(capacity));
    // (constData, not utf16(): that copies a string of static data in place.)
    std::copy_n(reinterpret_cast<const char16_t *>(base.constData()), base.size(), buf.begin());
    qsizetype gapStart = base.size();
    qsizetype gapEnd = capacity;
    qsizetype length = base.size();
    for (const NoteEdit &edit : edits) {
        if (edit.at < 0 || edit.removed < 0 || edit.at > length || edit.removed > length - edit.at)
            return std::nullopt;
        if (edit.at < gapStart) {
            const qsizetype moved = gapStart - edit.at;
            std::copy_backward(buf.begin() + edit.at, buf.begin() + gapStart, buf.begin() + gapEnd);
            gapStart -= moved;
            gapEnd -= moved;
        } else if (edit.at > gapStart) {
            const qsizetype moved = edit.at - gapStart;
            std::copy_n(buf.begin() + gapEnd, moved, buf.begin() + gapStart);
            gapStart += moved;
            gapEnd += moved;
        }
        gapEnd += edit.removed;
        std::copy_n(reinterpret_cast<const char16_t *>(edit.inserted.constData()),
                    edit.inserted.size(), buf.begin() + gapStart);
        gapStart += edit.inserted.size();
        length += edit.inserted.size() - edit.removed;
    }
    QString text(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    std::copy_n(buf.begin(), gapStart, out);
    std::copy(buf.begin() + gapEnd, buf.end(), out + gapStart);
    return text;
}
