// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>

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

protected:
    // Shift+Return breaks the line like Return (not with U+2028, which plain
    // text files do not take as a line break).
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Whether text, laid out in the viewport as it is, would need the vertical bar.
    bool needsScrollBar(const QString &text) const;

    QString m_loadedText; // only while unedited, and only where the document would change it
    QString m_lineBreak = QStringLiteral("\n");
    bool m_loading = false;
    bool m_edited = false;

signals:
    // The user moved a scroll bar (drag, wheel, arrows), not the program.
    void didLiveScroll();
};
