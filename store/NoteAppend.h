// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Notepad;
class RecoveryStore;

// Text added at the end of a note from outside the editor (a script, a key
// binding): on a line of its own, in the note's own line breaks.
namespace NoteAppend {
// note with text after it: after a line break unless note is empty or ends
// with one; each line break of text (CR LF, CR or LF) in the form of note's
// first one (LF when it has none). note itself stays as it is.
QString joined(const QString &note, const QString &text);

// The text note holds once toStore() has appended text to it.
QString appended(const Notepad &notepad, const RecoveryStore *recovery, qint64 note,
                 const QString &text);

// Appends text to note in the store, for a note no editor shows. Typing
// that waits for the note and was typed over its stored text is what the
// note shows next: the text goes after that typing, which it then stores
// (and clears). Other waiting typing stays where it is, beside the note.
// Nothing is written when the store cannot take it; error says why.
[[nodiscard]] bool toStore(Notepad &notepad, RecoveryStore *recovery, qint64 note,
                           const QString &text, QString *error);
} // namespace NoteAppend
