// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Note numbering, keys and the texts a never-written note shows.
namespace NoteTexts {
// "note" for note 1, "note-<n>" for every other number (also 0 or negative).
QString keyForNote(qint64 note);
// The default text chosen by exact key; unknown keys give the welcome text.
QString defaultTextForKey(const QString &key);
} // namespace NoteTexts
