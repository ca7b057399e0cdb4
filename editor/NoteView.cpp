// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/NoteView.h"

#include <QScrollBar>

#include <algorithm>

NoteView::NoteView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(false);
    setFrameShape(QFrame::NoFrame); // no focus ring around the text
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, &NoteView::didLiveScroll);
}

void NoteView::setNoteText(const QString &text)
{
    // A text with more lines than fit needs the scroll bar, which narrows the
    // text: shown before the text goes in, it narrows an empty document.
    QScrollBar *bar = verticalScrollBar();
    const int lineSpacing = std::max(1, fontMetrics().lineSpacing());
    const bool barFirst = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                          !bar->isVisibleTo(this) &&
                          text.count(u'\n') >= viewport()->height() / lineSpacing;
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Into the document itself (which also resets the undo history): the
    // widget's setPlainText then sets the one plain format on the whole text
    // again, a third of the time a long note takes.
    document()->setPlainText(text);
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}
