// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/NoteView.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Longer than any word of any language, far shorter than a pasted blob.
constexpr qsizetype kLongestWordRun = 1000;

// What setNoteText must know of a note, found in one pass over it.
struct TextTraits
{
    // Characters QTextDocument turns into a block break as the text goes in,
    // so that they cannot come back out as they were.
    bool documentRewrites = false;
    // A run of kLongestWordRun characters with no place to break a line at a
    // word: laid out at word boundaries, such a run costs time growing with
    // its square (minutes for a pasted megabyte of base64 or JSON).
    bool unbreakableRun = false;
};

TextTraits traitsOf(const QString &text)
{
    TextTraits traits;
    qsizetype run = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == QChar::ParagraphSeparator || u == 0xfdd0 || u == 0xfdd1)
            traits.documentRewrites = true;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= kLongestWordRun)
            traits.unbreakableRun = true;
        if (traits.documentRewrites && traits.unbreakableRun)
            break;
    }
    return traits;
}

// The form of the first line break in text; LF when it has none.
QString firstLineBreak(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            break;
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? QStringLiteral("\r\n")
                                                               : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

} // namespace

NoteView::NoteView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(false);
    setFrameShape(QFrame::NoFrame); // no focus ring around the text
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, &NoteView::didLiveScroll);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_loading || m_edited)
            return;
        m_edited = true;
        m_loadedText.clear(); // the document holds the note now
    });
}

bool NoteView::needsScrollBar(const QString &text) const
{
    // Rows, not line breaks: a long line wraps into several (an estimate from
    // the font's average character; exact for the monospaced default).
    const QFontMetrics metrics = fontMetrics();
    const int rowsThatFit = viewport()->height() / std::max(1, metrics.lineSpacing());
    const int charsPerRow =
        std::max(1, viewport()->width() / std::max(1, metrics.averageCharWidth()));
    qsizetype rows = 0;
    qsizetype start = 0;
    while (rows <= rowsThatFit) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype length = (end < 0 ? text.size() : end) - start;
        rows += 1 + length / charsPerRow;
        if (end < 0)
            break;
        start = end + 1;
    }
    return rows > rowsThatFit;
}

void NoteView::setNoteText(const QString &text)
{
    // A text with more lines than fit needs the scroll bar, which narrows the
    // text: shown before the text goes in, it narrows an empty document.
    QScrollBar *bar = verticalScrollBar();
    const bool barFirst = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                          !bar->isVisibleTo(this) && needsScrollBar(text);
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A note with a long unbreakable run wraps anywhere: the same look for it, and time
    // linear in it; every other note keeps its words whole. Changed on an
    // empty document, which has nothing to lay out again.
    const TextTraits traits = traitsOf(text);
    const QTextOption::WrapMode wrap = traits.unbreakableRun
                                           ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    m_loading = true;
    if (wordWrapMode() != wrap) {
        document()->clear();
        setWordWrapMode(wrap);
    }
    // Into the document itself (which also resets the undo history): the
    // widget's setPlainText then sets the one plain format on the whole text
    // again, a third of the time a long note takes.
    document()->setPlainText(text);
    m_loading = false;
    m_edited = false;
    m_lineBreak = firstLineBreak(text);
    m_loadedText = traits.documentRewrites ? text : QString();
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QString NoteView::noteText() const
{
    if (!m_edited && !m_loadedText.isNull())
        return m_loadedText;
    // The raw text is the document's characters with U+2029 between blocks;
    // toPlainText() would also turn no-break spaces and U+2028 into others.
    QString text = document()->toRawText();
    return text.replace(QChar::ParagraphSeparator, m_lineBreak);
}

void NoteView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
