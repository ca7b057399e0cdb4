#pragma once

#include <QPlainTextEdit>

// The scrolling text view of a note. Return inserts a line break and Tab a
// tab character (QPlainTextEdit's own behaviour; tabChangesFocus stays off).
class NoteView final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit NoteView(QWidget *parent = nullptr);

    // Replaces the text as setPlainText does, without laying out every line
    // twice: a change of the text width after a long text is in lays out all
    // its lines again and leaves a layout on each (some 300 bytes a line).
    void setNoteText(const QString &text);

signals:
    // The user moved a scroll bar (drag, wheel, arrows), not the program.
    void didLiveScroll();
};
