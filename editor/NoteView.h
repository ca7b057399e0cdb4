// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/NoteEdit.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

// The scrolling text view of a note. Return inserts a line break and Tab a
// tab character (QPlainTextEdit's own behaviour; tabChangesFocus stays off).
class NoteView final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit NoteView(QWidget *parent = nullptr);

    // Replaces the text (and the undo history) as setPlainText does, at less
    // cost: no second pass setting the plain format over the whole text, and
    // no change of text width once a long text is in, which would lay out all
    // its lines again and leave a layout on each (some 300 bytes a line).
    void setNoteText(const QString &text);
    // The text to store, exactly as the user has it: while unedited the note
    // as it came in (line ends and characters the document cannot hold
    // included); once edited the document's own characters (no-break spaces,
    // line separators and all), each line break in the note's own form, the
    // first one it had (CR LF, CR or LF).
    QString noteText() const;

    // Adds text at the end as one undo step, on a line of its own (after a
    // line break unless the note is empty or ends with one). The user's
    // cursor, selection, scroll position and undo history stay as they are.
    void appendText(const QString &text);

    // Has the input method hand a word still being composed into the text now
    // and end the composition: it would otherwise hand it over later (at the
    // next key or once the focus goes), into whatever the view shows then.
    void finishComposition();

    // True while the view puts its own text in again (after a resize): no edit.
    bool isReloading() const { return m_loading; }

    // Whether block continues the line before it (a long line is held in
    // pieces of a few thousand characters).
    bool continuesLine(const QTextBlock &block) const;

protected:
    // A note of many lines is put in again once a resize has settled: Qt's
    // relayout for a new width leaves a layout object on every line (20 MB
    // for a 5 MB note, held until the editor closes).
    void resizeEvent(QResizeEvent *event) override;
    // Shift+Return breaks the line like Return (not with U+2028, which plain
    // text files do not take as a line break).
    void keyPressEvent(QKeyEvent *event) override;
    // A double click selects the whole word, also one a seam cuts.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Pasted and dropped text goes in with its line breaks as real ones.
    void insertFromMimeData(const QMimeData *source) override;
    // Copied text has the note's own lines, not the pieces of a long one.
    QMimeData *createMimeDataFromSelection() const override;
    // Follows what the input method shows composed, and leaves out a word it
    // hands over a second time.
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // Follows a change of the document as an edit of noteText().
    void followChange(int position, int removed, int added);
    // noteText()'s length, from the document's counts alone; -1 where those
    // do not give it (pieces, a note the document holds in another form).
    qsizetype countedLength() const;
    void reloadAfterResize();
    // Puts text in with every line longer than a piece cut into pieces.
    void setChunkedText(const QString &text);
    // Inserts text (its line breaks LF) at cursor as one edit: a block a
    // line, a line longer than a piece cut into pieces.
    static void insertInPieces(QTextCursor &cursor, const QString &text);
    // Inserts text at cursor, each line break as a new line of its own.
    static void insertLines(QTextCursor &cursor, const QString &text);
    // The text between two positions, with the note's own line breaks.
    QString textBetween(int start, int end) const;
    // Word moves and deletions (Ctrl+arrows, Ctrl+Backspace/Delete) that
    // carry on through the seams of a long line; false for any other key.
    bool wordKeyPress(QKeyEvent *event);
    // Qt's own word move, carried on where a word or a run of spaces runs
    // across a seam, as if the line were one block.
    void moveByWord(QTextCursor &cursor, bool forward, QTextCursor::MoveMode mode) const;
    // position is the end of a piece that the next block continues.
    // A place in the note from a position in the document, and back: each
    // seam between pieces is a position in the document, no character in the note.
    int noteOffset(int position) const;
    int documentPosition(int offset) const;
    bool atSeam(int position) const;
    // position starts a block that continues the line before.
    bool atPieceStart(int position) const;
    // Whether text, laid out in the viewport as it is, would need the vertical bar.
    bool needsScrollBar(const QString &text) const;

    QString m_loadedText; // only while unedited, and only where the document would change it
    QString m_lineBreak = QStringLiteral("\n");
    QString m_preedit;    // what the input method shows composed, not yet in the text
    QString m_handedOver; // what finishComposition() took in, while a repeat may follow
    QElapsedTimer m_handedOverAt;
    bool m_finishing = false;
    bool m_loading = false;
    bool m_edited = false;
    bool m_inPieces = false;    // some line is held in pieces
    QTimer m_reloadTimer;       // single shot after a resize of a note of many lines
    int m_textWidth = 0;        // the viewport's width at the last resize
    int m_blockCount = 1;       // the document's, before the change being followed
    qsizetype m_noteLength = 0; // noteText()'s, as the edits followed have made it

signals:
    // The user moved a scroll bar (drag, wheel, arrows), not the program.
    void didLiveScroll();
    // The note's text changed by edit (in noteText()'s units), or in a way
    // no edit of it says (editsLost): then only the whole text tells.
    void noteEdited(const NoteEdit &edit);
    void editsLost();
};
