#include "editor/NoteView.h"

#include <QScrollBar>

NoteView::NoteView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(false);
    setFrameShape(QFrame::NoFrame); // no focus ring around the text
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, &NoteView::didLiveScroll);
}
