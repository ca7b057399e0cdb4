// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteAppend.h"

#include "store/Notepad.h"
#include "store/RecoveryStore.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

QString firstLineBreak(const QString &text)
{
    const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (at < 0 || text[at] == u'\n')
        return QStringLiteral("\n");
    return at + 1 < text.size() && text[at + 1] == u'\n' ? QStringLiteral("\r\n")
                                                         : QStringLiteral("\r");
}

QString tr(const char *text)
{
    return QCoreApplication::translate("NoteAppend", text);
}

} // namespace

namespace NoteAppend {

QString joined(const QString &note, const QString &text)
{
    if (text.isEmpty())
        return note;
    const QString lineBreak = firstLineBreak(note);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (lineBreak != QStringLiteral("\n"))
        lines.replace(u'\n', lineBreak);
    const bool ownLine = note.isEmpty() || note.endsWith(u'\n') || note.endsWith(u'\r');
    return ownLine ? note + lines : note + lineBreak + lines;
}

namespace {

// The note with text appended: after the typing that waits for it when that
// was typed over its stored text (ontoTyping), else after the stored text.
struct Appended
{
    QString text;
    bool ontoTyping = false;
};

Appended appendedTo(const Notepad &notepad, const RecoveryStore *recovery, qint64 note,
                    const QString &text)
{
    const QString stored = notepad.noteText(note);
    const std::optional<QString> typing = recovery ? recovery->pendingText(note) : std::nullopt;
    const bool ontoTyping = typing && recovery->typedOver(note, stored);
    return {joined(ontoTyping ? *typing : stored, text), ontoTyping};
}

} // namespace

QString appended(const Notepad &notepad, const RecoveryStore *recovery, qint64 note,
                 const QString &text)
{
    return appendedTo(notepad, recovery, note, text).text;
}

bool toStore(Notepad &notepad, RecoveryStore *recovery, qint64 note, const QString &text,
             QString *error)
{
    // Said of the text alone: the store's own account goes on to what a
    // running Scrivlet does meanwhile (tries again, keeps the notes in
    // memory), which is no help to a text refused.
    QString why;
    if (notepad.isWaitingForFile())
        why = tr("The notes cannot be read yet: %1").arg(notepad.unreadableReason());
    else if (notepad.notesAreUnreadable())
        why = tr("The notes cannot be read: %1").arg(notepad.unreadableReason());
    else if (!notepad.isPersistent() && !notepad.writeRefusal().isEmpty())
        why = tr("Scrivlet cannot write its store at %1: %2.")
                  .arg(notepad.storePath(), notepad.writeRefusal());
    else if (!notepad.isPersistent())
        why = tr("Scrivlet cannot write its store at %1.").arg(notepad.storePath());
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    Appended result = appendedTo(notepad, recovery, note, text);
    bool stored = notepad.saveNoteText(note, result.text);
    if (!stored && notepad.noteArrivedUnread(note)) {
        // Another copy of the store arrived under the write, with another
        // text of the note: the text goes after that one.
        result = appendedTo(notepad, recovery, note, text);
        stored = notepad.saveNoteText(note, result.text);
    }
    if (!stored) {
        if (error)
            *error = notepad.writeProblem();
        return false;
    }
    // Stored with the typing in it: the file has done its job. (A crash
    // before this line leaves it beside the note, never in its place.)
    if (result.ontoTyping)
        recovery->clear(note);
    return true;
}

} // namespace NoteAppend
