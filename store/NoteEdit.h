// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

// One edit of a note's text, in UTF-16 units of the text as stored: the
// removed units from at on are replaced by inserted.
struct NoteEdit
{
    qsizetype at = 0;
    qsizetype removed = 0;
    QString inserted;

    // Folds next into this edit when it continues it (typing on, or
    // erasing what this one inserted); false when they are apart.
    bool absorb(const NoteEdit &next);
    // base with edits applied in order, or nothing when one of them does
    // not fit the text it meets. Time linear in the text and the edits for
    // typing that moves about locally.
    [[nodiscard]] static std::optional<QString> apply(const QString &base,
                                                      const QList<NoteEdit> &edits);
};
