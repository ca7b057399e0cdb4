// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/NoteView.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include <algorithm>
#include <optional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Longer than any word of any language, far shorter than a pasted blob.
constexpr qsizetype kLongestWordRun = 1000;

// A line longer than this is held as blocks of about this size: Qt lays a
// block out whole at every keystroke (two seconds for a 5 MB line), and the
// plain text view lays out only the blocks it shows.
constexpr qsizetype kPiece = 2000;
// A piece ends after a space if there is one this close to its end.
constexpr qsizetype kPieceSlack = 200;
// From this many lines, the layouts a resize leaves are worth a reload (about
// 330 bytes a line: 1.6 MB here).
constexpr int kReloadBlocks = 5000;
constexpr int kReloadDelayMs = 400; // the drag of a window corner has ended by then

// An input method's repeat of a word handed over comes over its bus within
// milliseconds; a word typed again takes a person longer than this.
constexpr qint64 kRepeatWindowMs = 1000;

// The block property that marks a block as the continuation of the line before.
constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

// Characters the document takes as a line break besides LF (and CR LF as one).
bool otherLineBreak(char16_t u)
{
    return u == u'\r' || u == QChar::ParagraphSeparator || u == 0xfdd0 || u == 0xfdd1;
}

// Every form of line break as the document takes them, as LF: the note
// writes them all in its own form.
QString withLfBreaks(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : lines) {
        if (otherLineBreak(c.unicode()))
            c = u'\n';
    }
    return lines;
}

bool continues(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().boolProperty(kContinuesLine);
}

// Whether the character before at is a flag's half (U+1F1E6 to U+1F1FF).
bool regionalIndicatorBefore(const QString &line, qsizetype at)
{
    return at >= 2 && line[at - 2] == QChar(0xd83c) && line[at - 1] >= QChar(0xdde6) &&
           line[at - 1] <= QChar(0xddff);
}

// Where the piece of line that starts at start ends: never inside what
// shows as one character (a letter and its marks, an emoji sequence, a flag),
// which a seam would show as two, with a caret between them.
qsizetype pieceEnd(const QString &line, qsizetype start)
{
    const qsizetype end = start + kPiece;
    if (end >= line.size())
        return line.size();
    // Below U+0300 every character stands alone: a pasted blob of ASCII
    // needs no look at its characters' classes.
    const auto plainAt = [&line](qsizetype i) {
        return line[i - 1] < QChar(0x300) && line[i] < QChar(0x300);
    };
    // Else the text from a little before the cut to the character after it
    // tells: a character is rarely longer, and a run of flags pairs from its
    // start.
    qsizetype from = end - kPieceSlack - 32;
    if (line[from].isLowSurrogate())
        --from;
    while (from > start && regionalIndicatorBefore(line, from))
        from -= 2;
    std::optional<QTextBoundaryFinder> graphemes;
    const auto boundaryAt = [&](qsizetype i) {
        if (plainAt(i))
            return true;
        if (!graphemes)
            graphemes.emplace(
                QTextBoundaryFinder::Grapheme,
                QStringView(line).sliced(from, std::min(line.size(), end + 2) - from));
        graphemes->setPosition(i - from);
        return graphemes->isAtBoundary();
    };
    for (qsizetype i = end; i > end - kPieceSlack; --i) {
        if (line[i - 1].isSpace() && boundaryAt(i))
            return i;
    }
    if (boundaryAt(end))
        return end;
    const qsizetype previous = graphemes->toPreviousBoundary();
    if (previous > 0 && from + previous > start)
        return from + previous;
    // One character longer than that (a letter under hundreds of marks): cut
    // it, but never between the halves of a surrogate pair.
    return line[end - 1].isHighSurrogate() && line[end].isLowSurrogate() ? end - 1 : end;
}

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
    // A line longer than a piece.
    bool longLine = false;
};

TextTraits traitsOf(const QString &text)
{
    TextTraits traits;
    qsizetype run = 0;
    qsizetype line = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (otherLineBreak(u))
            traits.documentRewrites = true;
        run = c.isSpace() ? 0 : run + 1;
        line = u == u'\n' ? 0 : line + 1;
        if (run >= kLongestWordRun)
            traits.unbreakableRun = true;
        if (line > kPiece)
            traits.longLine = true;
        if (traits.documentRewrites && traits.unbreakableRun && traits.longLine)
            break;
    }
    return traits;
}

// How Qt's word moves see a character: they skip a run of one kind, then spaces.
enum class WordClass { Space, Separator, Word };

WordClass wordClass(QChar c)
{
    if (c.isSpace())
        return WordClass::Space;
    // The characters Qt's text layout takes as word separators.
    static const QString separators = QStringLiteral(".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\");
    return separators.contains(c) ? WordClass::Separator : WordClass::Word;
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
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &NoteView::reloadAfterResize);
    connect(document(), &QTextDocument::contentsChange, this, &NoteView::followChange);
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
    // Only a note whose one line break is LF is cut into pieces: its lines
    // and the blocks then match one to one, pieces aside.
    m_inPieces = traits.longLine && !traits.documentRewrites;
    if (m_inPieces) {
        setChunkedText(text);
    } else {
        // Into the document itself (which also resets the undo history): the
        // widget's setPlainText then sets the one plain format on the whole text
        // again, a third of the time a long note takes.
        document()->setPlainText(text);
    }
    m_loading = false;
    m_edited = false;
    m_lineBreak = firstLineBreak(text);
    m_loadedText = traits.documentRewrites ? text : QString();
    m_blockCount = document()->blockCount();
    m_noteLength = text.size();
    if (barFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void NoteView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // (The viewport has its new size before this event: the width is kept here.)
    const int width = viewport()->width();
    if (width != m_textWidth && m_textWidth > 0 && document()->blockCount() >= kReloadBlocks)
        m_reloadTimer.start();
    m_textWidth = width;
}

void NoteView::reloadAfterResize()
{
    // The same text, cursor and scroll position; only Qt's leftovers go (and
    // the undo history with them, as with any note put in afresh).
    // The cursor by its place in the note: an edited long line may go in
    // cut into other pieces than it is held in now.
    const QTextCursor cursor = textCursor();
    const int anchor = noteOffset(cursor.anchor());
    const int position = noteOffset(cursor.position());
    const int scrolled = verticalScrollBar()->value();
    const bool edited = m_edited;
    const QString loaded = m_loadedText;
    const QString text = noteText();
    // Qt's leftovers go before the note goes in again: in the heap they would
    // leave pages the new text's buffers could land on, resident ever after.
    m_loading = true;
    document()->clear();
    m_loading = false;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    setNoteText(text);
    m_edited = edited;
    if (!edited)
        m_loadedText = loaded;
    QTextCursor restored(document());
    const int last = document()->characterCount() - 1;
    restored.setPosition(std::min(documentPosition(anchor), last));
    restored.setPosition(std::min(documentPosition(position), last), QTextCursor::KeepAnchor);
    setTextCursor(restored);
    verticalScrollBar()->setValue(scrolled);
#ifdef __GLIBC__
    malloc_trim(0); // and what putting it in freed
#endif
}

void NoteView::setChunkedText(const QString &text)
{
    QTextDocument *doc = document();
    doc->setUndoRedoEnabled(false); // a fresh history, as setPlainText leaves it
    doc->clear();
    QTextCursor cursor(doc);
    insertInPieces(cursor, text);
    doc->setUndoRedoEnabled(true);
}

void NoteView::insertInPieces(QTextCursor &cursor, const QString &text)
{
    QTextBlockFormat piece;
    piece.setProperty(kContinuesLine, true);
    cursor.beginEditBlock();
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        if (lineStart > 0)
            cursor.insertBlock(QTextBlockFormat());
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        qsizetype start = 0;
        do {
            const qsizetype end = pieceEnd(line, start);
            if (start > 0)
                cursor.insertBlock(piece);
            cursor.insertText(line.mid(start, end - start));
            start = end;
        } while (start < line.size());
        lineStart = lineEnd + 1;
    }
    cursor.endEditBlock();
}

void NoteView::appendText(const QString &text)
{
    QTextDocument *doc = document();
    const QTextBlock last = doc->lastBlock();
    const bool ownLine = doc->characterCount() <= 1 || (last.length() == 1 && !continues(last));
    QString lines = withLfBreaks(text);
    if (lines.isEmpty())
        return;
    if (!ownLine)
        lines.prepend(u'\n');
    const QTextCursor user = textCursor();
    const int anchor = user.anchor();
    const int position = user.position();
    const int scrolled = verticalScrollBar()->value();
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    // A long line goes in as pieces, as a note that holds it is shown.
    if (traitsOf(lines).longLine)
        m_inPieces = true;
    insertInPieces(end, lines);
    // A cursor at the end would have moved past the new text.
    QTextCursor restored(doc);
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(restored);
    verticalScrollBar()->setValue(scrolled);
}

qsizetype NoteView::countedLength() const
{
    if (m_inPieces || !m_loadedText.isNull())
        return -1;
    // Every block a line, each break m_lineBreak long (CR LF: two units).
    const QTextDocument *doc = document();
    return doc->characterCount() - 1 + qsizetype(doc->blockCount() - 1) * (m_lineBreak.size() - 1);
}

void NoteView::followChange(int position, int removed, int added)
{
    if (m_loading)
        return;
    const QTextDocument *doc = document();
    const int blocks = doc->blockCount();
    const int before = m_blockCount;
    m_blockCount = blocks;
    // Unedited, a note the document holds in another form changes whole at
    // its first edit; in pieces, a block break may be no character at all.
    if (m_inPieces || !m_loadedText.isNull()) {
        m_noteLength = -1;
        emit editsLost();
        return;
    }
    // (Qt counts the end of the last block in a change that reaches it.)
    const int last = doc->characterCount() - 1;
    const int end = std::min(position + added, last);
    const QTextBlock first = doc->findBlock(position);
    const qsizetype extra = m_lineBreak.size() - 1; // units of a break beyond its one character
    const int breaksAdded = doc->findBlock(end).blockNumber() - first.blockNumber();
    const int breaksRemoved = before - blocks + breaksAdded;
    NoteEdit edit;
    edit.at = position + qsizetype(first.blockNumber()) * extra;
    edit.removed = std::max(0, removed - (position + added - end)) + breaksRemoved * extra;
    edit.inserted = textBetween(position, end);
    // Checked against the document's own count: a change read wrongly is
    // never passed on as an edit.
    const qsizetype expected =
        m_noteLength < 0 ? -1 : m_noteLength - edit.removed + edit.inserted.size();
    m_noteLength = countedLength();
    if (expected < 0 || expected != m_noteLength || edit.at > m_noteLength) {
        emit editsLost();
        return;
    }
    if (edit.removed > 0 || !edit.inserted.isEmpty())
        emit noteEdited(edit);
}

bool NoteView::continuesLine(const QTextBlock &block) const
{
    return continues(block);
}

QString NoteView::textBetween(int start, int end) const
{
    QString text;
    QTextBlock block = document()->findBlock(start);
    for (; block.isValid() && block.position() <= end; block = block.next()) {
        const int from = std::max(start, block.position()) - block.position();
        const int to = std::min(end, block.position() + block.length() - 1) - block.position();
        if (block.position() > start)
            text += continues(block) ? QString() : m_lineBreak;
        if (to > from)
            text += block.text().mid(from, to - from);
    }
    return text;
}

void NoteView::insertLines(QTextCursor &cursor, const QString &text)
{
    // What the document would take as a line break, each a real one here: a
    // new block never takes the "continues the line" mark of the one it is cut from.
    // Outside a piece the document's own insertion does that, in half the
    // time of a block at a time (a million pasted lines: 2.6 s, not 5.2).
    if (!continues(cursor.document()->findBlock(cursor.selectionStart()))) {
        cursor.insertText(text);
        return;
    }
    cursor.beginEditBlock();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char16_t u = end ? 0 : text[i].unicode();
        if (!end && u != u'\n' && !otherLineBreak(u))
            continue;
        cursor.insertText(text.mid(start, i - start));
        if (end)
            break;
        if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        QTextBlockFormat line = cursor.blockFormat();
        line.clearProperty(kContinuesLine);
        cursor.insertBlock(line);
        start = i + 1;
    }
    cursor.endEditBlock();
}

void NoteView::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    const QString text = source->text();
    if (traitsOf(text).longLine) {
        // A pasted blob (a log, base64, minified JSON) goes in as pieces, as
        // a note that holds it is shown: as one block, 20 MB took 14 s to lay
        // out and again at each keystroke.
        m_inPieces = true;
        insertInPieces(cursor, withLfBreaks(text));
    } else {
        insertLines(cursor, text);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData *NoteView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

QString NoteView::noteText() const
{
    if (!m_edited && !m_loadedText.isNull())
        return m_loadedText;
    if (m_inPieces)
        return textBetween(0, document()->characterCount() - 1);
    // Without pieces every block is a line: the raw text (the document's
    // characters with U+2029 between blocks) is the note, at a fraction of
    // the cost of joining the blocks. toPlainText() would also turn no-break
    // spaces and U+2028 into others.
    QString text = document()->toRawText();
    if (m_lineBreak.size() != 1)
        return text.replace(QChar::ParagraphSeparator, m_lineBreak);
    // In place, from break to break with the vectorised search: replace()
    // looks at each character in turn (4 ms of a 5 MB note's close, not 1).
    const QChar lineBreak = m_lineBreak.front();
    QChar *chars = text.data();
    const QStringView view(text);
    for (qsizetype at = view.indexOf(QChar::ParagraphSeparator); at >= 0;
         at = view.indexOf(QChar::ParagraphSeparator, at + 1))
        chars[at] = lineBreak;
    return text;
}

int NoteView::noteOffset(int position) const
{
    int offset = position;
    for (QTextBlock block = document()->begin().next();
         block.isValid() && block.position() <= position; block = block.next()) {
        if (continues(block))
            --offset;
    }
    return offset;
}

int NoteView::documentPosition(int offset) const
{
    int position = offset;
    for (QTextBlock block = document()->begin().next();
         block.isValid() && block.position() <= position; block = block.next()) {
        if (continues(block))
            ++position;
    }
    return position;
}

bool NoteView::atSeam(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    return position == block.position() + block.length() - 1 && continues(block.next());
}

bool NoteView::atPieceStart(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    return position == block.position() && continues(block);
}

void NoteView::moveByWord(QTextCursor &cursor, bool forward, QTextCursor::MoveMode mode) const
{
    const QTextDocument *doc = document();
    // (Pieces are never empty: the character across a seam is one block away.)
    if (forward) {
        if (atSeam(cursor.position()))
            cursor.setPosition(cursor.position() + 1, mode);
        cursor.movePosition(QTextCursor::NextWord, mode);
        while (atSeam(cursor.position())) {
            const int seam = cursor.position();
            const WordClass before = wordClass(doc->characterAt(seam - 1));
            const WordClass after = wordClass(doc->characterAt(seam + 1));
            cursor.setPosition(seam + 1, mode);
            // A run of the same kind, or spaces, go on; anything else starts here.
            if (after != WordClass::Space && after != before)
                break;
            cursor.movePosition(QTextCursor::NextWord, mode);
        }
        return;
    }
    if (atPieceStart(cursor.position()))
        cursor.setPosition(cursor.position() - 1, mode);
    cursor.movePosition(QTextCursor::PreviousWord, mode);
    while (atPieceStart(cursor.position())) {
        const int start = cursor.position();
        const WordClass first = wordClass(doc->characterAt(start));
        const WordClass before = wordClass(doc->characterAt(start - 2));
        if (first != WordClass::Space && first != before)
            break;
        cursor.setPosition(start - 1, mode);
        cursor.movePosition(QTextCursor::PreviousWord, mode);
    }
}

bool NoteView::wordKeyPress(QKeyEvent *event)
{
    const bool deletes = event->matches(QKeySequence::DeleteEndOfWord) ||
                         event->matches(QKeySequence::DeleteStartOfWord);
    const bool right = event->matches(QKeySequence::MoveToNextWord) ||
                       event->matches(QKeySequence::SelectNextWord);
    const bool left = event->matches(QKeySequence::MoveToPreviousWord) ||
                      event->matches(QKeySequence::SelectPreviousWord);
    if (!m_inPieces || (!right && !left && !deletes) || (deletes && isReadOnly()))
        return false;
    QTextCursor cursor = textCursor();
    // The arrows go the way the piece is written (in a right-to-left one,
    // Ctrl+Left goes on in the text); the deletes go by the text.
    const bool rightToLeft = cursor.block().textDirection() == Qt::RightToLeft;
    const bool forward =
        event->matches(QKeySequence::DeleteEndOfWord) || (rightToLeft ? left : right);
    if (deletes && cursor.hasSelection())
        return false; // deletes the selection, as anywhere
    const bool keep = deletes || event->matches(QKeySequence::SelectNextWord) ||
                      event->matches(QKeySequence::SelectPreviousWord);
    moveByWord(cursor, forward, keep ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    if (deletes)
        cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return true;
}

void NoteView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    QTextCursor cursor = textCursor();
    if (!m_inPieces || event->button() != Qt::LeftButton || !cursor.hasSelection())
        return;
    const QTextDocument *doc = document();
    const auto inWord = [doc](int position) {
        return wordClass(doc->characterAt(position)) == WordClass::Word;
    };
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    while (atSeam(end) && inWord(end - 1) && inWord(end + 1)) {
        QTextCursor next(document());
        next.setPosition(end + 1);
        next.movePosition(QTextCursor::EndOfWord);
        end = next.position();
    }
    while (atPieceStart(start) && inWord(start) && inWord(start - 2)) {
        QTextCursor previous(document());
        previous.setPosition(start - 1);
        previous.movePosition(QTextCursor::StartOfWord);
        start = previous.position();
    }
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void NoteView::finishComposition()
{
    // Input methods hand it to the focus object. While the note closes that
    // is still this view, though hasFocus() is false by then (the window no
    // longer active).
    if (m_preedit.isEmpty() || QGuiApplication::focusObject() != this)
        return;
    // IBus hands the word over on commit(); fcitx5's commit() does nothing,
    // it hands it over on reset(), which is asked for only where commit()
    // left the word shown.
    QInputMethod *inputMethod = QGuiApplication::inputMethod();
    m_handedOver.clear();
    m_finishing = true;
    inputMethod->commit();
    if (!m_preedit.isEmpty())
        inputMethod->reset();
    m_finishing = false;
    m_handedOverAt.start();
}

void NoteView::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (m_finishing) {
        m_handedOver += commit;
    } else if (!m_handedOver.isEmpty() &&
               (!commit.isEmpty() || !event->preeditString().isEmpty())) {
        // Qt's IBus commit() puts the word in and then resets the engine, and
        // an engine that hands its composition over on reset (Hangul) sends
        // the same word again a moment later, into the note switched to by
        // then. Left out only as the next thing the input method sends, and
        // only soon after.
        const bool repeat = commit == m_handedOver && event->preeditString().isEmpty() &&
                            event->replacementLength() == 0 &&
                            m_handedOverAt.elapsed() < kRepeatWindowMs;
        m_handedOver.clear();
        if (repeat) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
    m_preedit = isReadOnly() ? QString() : event->preeditString();
}

void NoteView::keyPressEvent(QKeyEvent *event)
{
    m_handedOver.clear(); // typing goes on: what comes next is new
    if (wordKeyPress(event))
        return;
    if (!isReadOnly() && (event->matches(QKeySequence::InsertParagraphSeparator) ||
                          event->matches(QKeySequence::InsertLineSeparator))) {
        // A line break of its own, also inside a piece of a long line.
        QTextCursor cursor = textCursor();
        insertLines(cursor, QStringLiteral("\n"));
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    const bool selects = event->matches(QKeySequence::SelectPreviousChar) ||
                         event->matches(QKeySequence::SelectNextChar);
    // (With a selection, Backspace and Delete take it, and an arrow ends it.)
    if (!isReadOnly() && (selects || !textCursor().hasSelection())) {
        // Between two pieces of a line there is no character: Backspace,
        // Delete and the arrows step over the seam as they would over a wrap.
        QTextCursor cursor = textCursor();
        const QTextBlock block = cursor.block();
        const bool atStart = cursor.positionInBlock() == 0 && continues(block);
        const bool atEnd = cursor.atBlockEnd() && continues(block.next());
        const bool left = event->matches(QKeySequence::MoveToPreviousChar) ||
                          event->matches(QKeySequence::SelectPreviousChar);
        const bool right = event->matches(QKeySequence::MoveToNextChar) ||
                           event->matches(QKeySequence::SelectNextChar);
        // An arrow goes the way its piece is written: in a right-to-left
        // one, Left goes on in the text.
        const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
        const bool back = (rightToLeft ? right : left) || event->key() == Qt::Key_Backspace;
        const bool forward = (rightToLeft ? left : right) || event->matches(QKeySequence::Delete);
        if ((atStart && back) || (atEnd && forward)) {
            const auto mode = selects ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
            const auto step = atStart ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter;
            cursor.movePosition(step, mode);
            setTextCursor(cursor);
            // A piece written the other way would take the arrow back over
            // the seam: the arrow's step is taken here.
            if ((left || right) &&
                (cursor.block().textDirection() == Qt::RightToLeft) != rightToLeft) {
                cursor.movePosition(step, mode);
                setTextCursor(cursor);
                ensureCursorVisible();
                event->accept();
                return;
            }
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}
