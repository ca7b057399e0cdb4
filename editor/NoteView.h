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

signals:
    // The user moved a scroll bar (drag, wheel, arrows), not the program.
    void didLiveScroll();
};
