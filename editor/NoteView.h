#pragma once

#include <QPlainTextEdit>

// The scrolling text view of a note. Return inserts a line break and Tab a
// tab character (QPlainTextEdit's own behaviour; tabChangesFocus stays off).
class NoteView final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit NoteView(QWidget *parent = nullptr);

signals:
    // The user moved a scroll bar (drag, wheel, arrows), not the program.
    void didLiveScroll();
};
