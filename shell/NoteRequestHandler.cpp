// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/NoteRequestHandler.h"

#include "editor/EditorContext.h"
#include "editor/MainViewController.h"
#include "editor/NoteView.h"
#include "platform/base/Logging.h"
#include "shell/AppDelegate.h"
#include "store/NoteAppend.h"
#include "store/NoteExport.h"
#include "store/RecoveryStore.h"

#include <QCoreApplication>

NoteRequestHandler::NoteRequestHandler(AppDelegate &delegate)
    : m_delegate(delegate)
{}

qint64 NoteRequestHandler::noteCount() const
{
    return m_delegate.notepad().usesFiveNotes() ? 5 : 3;
}

qint64 NoteRequestHandler::currentNote() const
{
    if (const MainViewController *editor = m_delegate.editorOnScreen())
        return editor->currentNote();
    return m_delegate.notepad().currentNote();
}

MainViewController *NoteRequestHandler::editorOf(qint64 note) const
{
    MainViewController *editor = m_delegate.editorOnScreen();
    return editor && editor->isViewLoaded() && editor->currentNote() == note ? editor : nullptr;
}

bool NoteRequestHandler::notesAreThere(QString *error) const
{
    const Notepad &notepad = m_delegate.notepad();
    if (!notepad.isWaitingForFile() && !notepad.notesAreUnreadable())
        return true;
    if (error)
        *error =
            notepad.isWaitingForFile()
                ? notepad.openingProblem()
                : QCoreApplication::translate("NoteRequestHandler", "The notes cannot be read: %1")
                      .arg(notepad.unreadableReason());
    return false;
}

std::optional<QByteArray> NoteRequestHandler::noteText(qint64 note, QString *error)
{
    if (!notesAreThere(error))
        return std::nullopt;
    if (const MainViewController *editor = editorOf(note))
        return NoteExport::bytesOf(editor->noteView()->noteText());
    return NoteExport::bytesOf(MainViewController::textToShow(m_delegate.editorContext(), note));
}

bool NoteRequestHandler::appendToNote(qint64 note, const QString &text, QString *error)
{
    // (An editor over notes that cannot be read holds a scratch, not the note.)
    if (!notesAreThere(error))
        return false;
    if (MainViewController *editor = editorOf(note))
        return editor->appendText(text, error);
    const EditorContext context = m_delegate.editorContext();
    Notepad &notepad = *context.notepad;
    if (NoteAppend::toStore(notepad, context.recovery, note, text, error))
        return true;
    // Held up by another program's lock, the write waits in the store and
    // goes in once the lock lets go: the text is taken, not refused. Until
    // then it is kept as typing not yet stored is (over the stored text,
    // which reads as before), so that it shows, prints and outlives a quit;
    // StoreKeeper lets that go once the write is in.
    if (!notepad.hasDeferredWrites() || !context.recovery)
        return false;
    (void)context.recovery->write(note, NoteAppend::appended(notepad, context.recovery, note, text),
                                  notepad.noteText(note));
    if (error)
        error->clear();
    return true;
}

void NoteRequestHandler::showNote(qint64 note)
{
    MainViewController *editor = m_delegate.editorOnScreen();
    if (editor && editor->isViewLoaded()) {
        if (editor->currentNote() != note)
            editor->switchToNote(int(m_delegate.notepad().usesFiveNotes() ? note - 1 : note));
    } else if (!m_delegate.notepad().setCurrentNote(note)) {
        qCWarning(lcShell) << "could not store the current note";
    }
    m_delegate.showEditor();
}
