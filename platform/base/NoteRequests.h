// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/**
 * What the running program does for a script over the session bus: read,
 * append to and show a note. The bus checks the arguments first (a note
 * number in range, text no larger than the bound and valid UTF-8).
 */
class NoteRequests
{
public:
    // The most text one append takes, in bytes of UTF-8.
    static constexpr qint64 maxTextBytes = 16 * 1024 * 1024;

    virtual ~NoteRequests() = default;
    // How many notes there are now (3, or 5 in five-note mode).
    virtual qint64 noteCount() const = 0;
    // The note on screen, else the store's current note.
    virtual qint64 currentNote() const = 0;
    // Note's text as UTF-8, as the user has it (typing not yet stored
    // included); nothing when it cannot be read, and error says why.
    [[nodiscard]] virtual std::optional<QByteArray> noteText(qint64 note, QString *error) = 0;
    // Adds text at the end of note, on a line of its own; false (and
    // nothing changed) when it cannot, and error says why.
    [[nodiscard]] virtual bool appendToNote(qint64 note, const QString &text, QString *error) = 0;
    // Shows note, focused, as the shortcut does.
    virtual void showNote(qint64 note) = 0;
};
