// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/MainViewController.h"

#include "editor/EditorButton.h"
#include "editor/LiveScrollCenter.h"
#include "editor/NoteView.h"
#include "platform/base/Console.h"
#include "platform/base/Logging.h"
#include "platform/gui/KeyboardMap.h"
#include "store/NamedFonts.h"
#include "store/Notepad.h"
#include "store/RecoveryStore.h"
#include "store/WriteBatch.h"
#include "ui_MainViewController.h"

#include <QAction>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int kRecoveryDelayMs = 1000;

bool isNamedFont(const QString &family)
{
    return std::any_of(namedFonts.begin(), namedFonts.end(),
                       [&](const NamedFont &named) { return family == named.family; });
}

} // namespace

MainViewController::MainViewController(const EditorContext &context, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::MainViewController>())
    , m_context(context)
{
    Q_ASSERT(context.notepad);
    m_ui->setupUi(this);
    m_noteButtons = {m_ui->note0Btn, m_ui->note1Btn, m_ui->note2Btn, m_ui->note3Btn,
                     m_ui->note4Btn};
    m_ui->pinBtn->setGlyph(EditorButton::Glyph::Pin);
    m_ui->menuButton->setGlyph(EditorButton::Glyph::Menu);
    // Named for screen readers; the buttons draw glyphs, not text.
    m_ui->pinBtn->setAccessibleName(tr("Pin the note open"));
    m_ui->pinBtn->setAccessibleDescription(tr("Keeps the note open when you click elsewhere"));
    m_ui->pinBtn->setCheckable(true); // on while pinned, for screen readers too
    m_ui->menuButton->setAccessibleName(tr("Menu"));
    m_ui->menuButton->setAccessibleDescription(
        tr("Settings, export, windowed mode and quitting Scrivlet"));

    // The outer two show in five-note mode only; named for it already.
    m_ui->note0Btn->setAccessibleName(tr("Note %1").arg(1));
    m_ui->note4Btn->setAccessibleName(tr("Note %1").arg(5));

    connect(m_ui->note0Btn, &QAbstractButton::clicked, this,
            [this] { switchToNote0WithSender(sender()); });
    connect(m_ui->note1Btn, &QAbstractButton::clicked, this,
            [this] { switchToNote1WithSender(sender()); });
    connect(m_ui->note2Btn, &QAbstractButton::clicked, this,
            [this] { switchToNote2WithSender(sender()); });
    connect(m_ui->note3Btn, &QAbstractButton::clicked, this,
            [this] { switchToNote3WithSender(sender()); });
    connect(m_ui->note4Btn, &QAbstractButton::clicked, this,
            [this] { switchToNote4WithSender(sender()); });
    connect(m_ui->pinBtn, &QAbstractButton::clicked, this,
            [this] { switchStickyWithSender(sender()); });
    connect(m_ui->menuButton, &QAbstractButton::clicked, this,
            [this] { showMenuWithSender(sender()); });
    // F10 opens the menu, as in other windows of the desktop (the text's own
    // context menu keeps Shift+F10 and the Menu key).
    auto *menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("menuKey"));
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKey, &QAction::triggered, this, [this, menuKey] { showMenuWithSender(menuKey); });
    addAction(menuKey);
    m_recoveryTimer.setSingleShot(true);
    m_recoveryTimer.setInterval(kRecoveryDelayMs);
    connect(&m_recoveryTimer, &QTimer::timeout, this, &MainViewController::keepRecentTyping);
    // Typing is kept as the edits it makes, not as the note: a key into a
    // 20 MB note writes a few bytes.
    connect(m_ui->noteView, &NoteView::noteEdited, this, [this](const NoteEdit &edit) {
        if (m_wholeNeeded || m_filling)
            return;
        if (m_edits.isEmpty() || !m_edits.last().absorb(edit))
            m_edits.append(edit);
    });
    connect(m_ui->noteView, &NoteView::editsLost, this, [this] {
        m_wholeNeeded = true;
        m_edits.clear();
    });
    connect(m_ui->noteView, &QPlainTextEdit::textChanged, this, [this] {
        // Not restarted by each key: typing that never pauses is kept every
        // second too, so a crash loses about the last second of it at most.
        if (!m_filling && !m_ui->noteView->isReloading() && m_viewLoaded && m_context.recovery &&
            !m_recoveryTimer.isActive())
            m_recoveryTimer.start();
    });
    if (m_context.liveScroll) {
        connect(m_ui->noteView, &NoteView::didLiveScroll, m_context.liveScroll,
                [center = m_context.liveScroll, view = m_ui->noteView] { center->post(view); });
    }
}

MainViewController::~MainViewController() = default;

std::unique_ptr<MainViewController> MainViewController::makeController(const EditorContext &context)
{
    return std::make_unique<MainViewController>(context);
}

NoteView *MainViewController::noteView() const
{
    return m_ui->noteView;
}

void MainViewController::showEvent(QShowEvent *event)
{
    if (!m_viewLoaded)
        viewDidLoad();
    QWidget::showEvent(event);
}

void MainViewController::hideEvent(QHideEvent *event)
{
    if (m_viewLoaded)
        viewWillDisappear();
    QWidget::hideEvent(event);
}

void MainViewController::warmUp()
{
    if (m_viewLoaded)
        return;
    ensurePolished();
    m_currentFont = m_context.notepad->font();
    applyFont(m_context.notepad->fontSize());
    // Shaping opens the font file and its shaper and loads each glyph it
    // meets, the slow part of a first layout: every printable ASCII
    // character once, so that the first showing of a note finds them loaded.
    QString printable;
    for (char16_t c = u' '; c <= u'~'; ++c)
        printable += QChar(c);
    (void)m_ui->noteView->fontMetrics().horizontalAdvance(printable);
}

void MainViewController::viewDidLoad()
{
    Notepad &notepad = *m_context.notepad;
    m_viewLoaded = true;
    m_ui->menuButton->setVisible(!notepad.hidesMenuButton());
    m_currentNote = notepad.currentNote();
    // The font before the text: a font change lays out the whole document again.
    m_currentFont = notepad.font();
    applyFont(notepad.fontSize());
    showCurrentNote();
    updatePinAlpha();
    if (m_isWindow) {
        m_ui->menuButton->hide();
        m_ui->pinBtn->hide();
    }
    if (m_context.liveScroll)
        connect(m_context.liveScroll, &LiveScrollCenter::didLiveScroll, this,
                &MainViewController::didScroll);
    updateProblemLabel();
    m_ui->noteView->setFocus();
}

void MainViewController::viewWillDisappear()
{
    Notepad &notepad = *m_context.notepad;
    // The font with the note, in one transaction: a close syncs once. Kept
    // only while the store holds the name read (a font chosen in the
    // settings while this editor was open stays), and not behind writes that
    // wait for another program's lock: one of them may be a font chosen
    // since, which the name read would undo.
    WriteBatch settings;
    if (notepad.font() == m_currentFont && !notepad.hasDeferredWrites())
        Notepad::addFont(settings, m_currentFont);
    if (!saveText(settings))
        qCWarning(lcEditor) << "the note could not be stored when the editor closed";
}

bool MainViewController::saveText(const WriteBatch &settings)
{
    // Waiting for the file, the editor holds nothing of the user's to store.
    if (m_context.notepad->isWaitingForFile())
        return true;
    // A word still being composed in an input method is typing too.
    m_ui->noteView->finishComposition();
    // The note on screen, which another part may have stopped making current;
    // first in the batch, so that a lock holding it up stores it first.
    const QString text = m_ui->noteView->noteText();
    WriteBatch batch;
    Notepad::addNoteText(batch, m_currentNote, text);
    batch.append(settings);
    const bool stored = m_context.notepad->commit(batch);
    m_handedOver.reset();
    if (!stored && m_context.notepad->hasDeferredWrites())
        m_handedOver = text;
    if (!stored && m_context.notepad->noteArrivedUnread(m_currentNote)) {
        // Another copy of the store arrived with another text of this note:
        // that one shows, with this typing below it (recovery's marker).
        keepUnsavedTyping();
        showCurrentNote();
        updateProblemLabel();
        return false;
    }
    updateProblemLabel();
    // Not stored, or only in memory for this run: at least not lost.
    if (!stored || !m_context.notepad->isPersistent()) {
        keepUnsavedTyping();
        return stored;
    }
    m_recoveryTimer.stop();
    m_edits.clear();
    m_wholeNeeded = false;
    m_baseText = text;
    if (m_context.recovery) {
        m_context.recovery->clear(m_currentNote);
        m_context.recovery->takeBase(m_baseText);
    }
    return true;
}

bool MainViewController::appendText(const QString &text, QString *error)
{
    if (!m_viewLoaded || m_ui->noteView->isReadOnly()) {
        if (error)
            *error = tr("The note takes no text now: another program holds the notes file.");
        return false;
    }
    m_ui->noteView->appendText(text);
    // Not a second later: the caller is told it is taken.
    m_recoveryTimer.stop();
    keepUnsavedTyping();
    return true;
}

void MainViewController::reloadNote()
{
    if (!m_viewLoaded)
        return;
    showCurrentNote();
    updateProblemLabel();
}

void MainViewController::followLandedWrites()
{
    if (!m_viewLoaded || !m_handedOver || m_context.notepad->hasDeferredWrites())
        return;
    const QString handedOver = *std::exchange(m_handedOver, std::nullopt);
    Notepad &notepad = *m_context.notepad;
    const QString stored = notepad.noteText(m_currentNote);
    if (m_ui->noteView->noteText() != handedOver || stored == m_baseText || stored == handedOver ||
        !notepad.versions().isLastReplaced(m_currentNote, handedOver))
        return; // typed since, which its close stores; or nothing came after it
    // Its text went in, and the write after it is the newer one.
    if (m_context.recovery)
        m_context.recovery->clear(m_currentNote);
    showCurrentNote();
    updateProblemLabel();
}

void MainViewController::updateProblemLabel()
{
    const Notepad &notepad = *m_context.notepad;
    QString text;
    QString details = notepad.writeProblem();
    if (notepad.isWaitingForFile()) {
        text = tr("Waiting for the notes file: another program holds it. Your notes show here "
                  "as soon as it lets go.");
        details = notepad.openingProblem();
    } else if (notepad.notesAreUnreadable()) {
        text = tr("Your notes cannot be read: %1 What you type here is a scratch text, kept "
                  "apart from your notes, never over them.")
                   .arg(notepad.unreadableReason());
        details = notepad.openingProblem();
    } else if (!notepad.isPersistent()) {
        text = tr("Kept in memory only: Scrivlet cannot write its store.");
        details = notepad.openingProblem();
    } else if (!details.isEmpty()) {
        text = tr("Not saved: Scrivlet cannot write its store. Your text stays here.");
    } else if (notepad.holdsInexactText(m_currentNote)) {
        // Said before an edit replaces them: unedited, they go back as they are.
        text = tr("This note holds bytes that are not text (shown as �). Closed without an "
                  "edit it stays as it is; an edit stores it as the text you see.");
    }
    m_ui->problemLabel->setText(text);
    m_ui->problemLabel->setToolTip(details);
    m_ui->problemLabel->setVisible(!text.isEmpty());
    // A screen reader, which follows the focus into the text and never meets
    // the line above it, says it with the note.
    m_ui->noteView->setAccessibleDescription(text);
}

void MainViewController::keepUnsavedTyping()
{
    if (!m_context.recovery || !m_viewLoaded)
        return;
    const QString text = m_ui->noteView->noteText();
    // The text it was typed over is no typing to keep (a store that took
    // another file in its place would show it below that file's note).
    if (text == m_baseText)
        m_context.recovery->clear(m_currentNote);
    else
        (void)m_context.recovery->write(m_currentNote, text, m_baseText);
    // What comes next is typed over the text just kept.
    m_edits.clear();
    m_wholeNeeded = false;
}

void MainViewController::keepRecentTyping()
{
    if (!m_context.recovery || !m_viewLoaded)
        return;
    // A store in memory holds no text the next run could replay edits over.
    if (m_wholeNeeded || !m_context.notepad->isPersistent()) {
        keepUnsavedTyping();
        return;
    }
    if (m_edits.isEmpty())
        return;
    (void)m_context.recovery->append(m_currentNote, m_edits, m_baseText);
    m_edits.clear(); // kept for this run even when the file could not take them
}

QString MainViewController::textToShow(const EditorContext &context, qint64 note)
{
    const QString stored = context.notepad->noteText(note);
    return context.recovery ? context.recovery->textToShow(note, stored) : stored;
}

void MainViewController::showCurrentNote()
{
    Notepad &notepad = *m_context.notepad;
    m_ui->noteView->setAccessibleName(tr("Note %1").arg(m_currentNote));
    m_filling = true;
    // Nothing to type into while another program holds the file: what is
    // typed could only be kept apart from notes not yet read.
    m_ui->noteView->setReadOnly(notepad.isWaitingForFile());
    // What is typed from here on is typed over the stored text.
    m_baseText = notepad.noteText(m_currentNote);
    m_handedOver.reset();
    const QString shown =
        m_context.recovery ? m_context.recovery->textToShow(m_currentNote, m_baseText) : m_baseText;
    m_ui->noteView->setNoteText(shown);
    if (m_context.recovery)
        m_context.recovery->takeBase(m_baseText);
    m_filling = false;
    // Edits of a recovered text are edits of that text, not of the stored one.
    m_edits.clear();
    m_wholeNeeded = shown.constData() != m_baseText.constData() && shown != m_baseText;
    m_ui->noteView->moveCursor(QTextCursor::End); // typing goes on where the note ends
    layOutNoteButtons();
}

void MainViewController::layOutNoteButtons()
{
    // The mode may have changed under this editor (the settings window, with
    // the windowed note open): each button keeps standing for the note it shows.
    m_fiveButtons = m_context.notepad->usesFiveNotes();
    const int first = m_fiveButtons ? 0 : 1;
    const int last = m_fiveButtons ? 4 : 3;
    for (int i = 0; i < 5; ++i) {
        EditorButton *button = m_noteButtons[size_t(i)];
        const bool shown = i >= first && i <= last;
        if (i == 0 || i == 4)
            button->setVisible(shown);
        if (!shown) {
            button->setShortcut(QKeySequence());
            continue;
        }
        const int note = i - first + 1;
        button->setAlphaValue(m_currentNote == note ? currentNoteAlpha : otherNoteAlpha);
        button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + note)));
        nameNoteButton(*button, note);
    }
}

void MainViewController::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && m_viewLoaded && isActiveWindow() &&
        m_fiveButtons != m_context.notepad->usesFiveNotes())
        layOutNoteButtons();
    QWidget::changeEvent(event);
}

void MainViewController::keyPressEvent(QKeyEvent *event)
{
    // Qt matches a shortcut by what the key types: on a layout whose digits
    // need Shift, Ctrl with the digit's key alone reaches no shortcut and
    // comes here, unused by the text.
    const int key = event->key();
    if (m_context.keyboardMap && event->modifiers() == Qt::ControlModifier &&
        !(key >= Qt::Key_0 && key <= Qt::Key_9)) {
        if (const auto digit = m_context.keyboardMap->digitOnKey(event->nativeScanCode(),
                                                                 event->nativeModifiers())) {
            const QKeySequence noteKey(Qt::CTRL | Qt::Key(Qt::Key_0 + *digit));
            for (EditorButton *button : m_noteButtons) {
                if (button->shortcut() == noteKey && button->isEnabled()) {
                    button->click();
                    event->accept();
                    return;
                }
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void MainViewController::nameNoteButton(EditorButton &button, int note)
{
    button.setAccessibleName(tr("Note %1").arg(note));
    button.setAccessibleDescription(note == m_currentNote ? tr("The note shown")
                                                          : tr("Shows note %1").arg(note));
}

void MainViewController::applyFont(double size)
{
    QFont font = isNamedFont(m_currentFont) ? QFont(m_currentFont)
                                            : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (size > 0)
        font.setPointSizeF(size);
    m_ui->noteView->setFont(font);
}

void MainViewController::updatePinAlpha()
{
    const bool pinned = m_context.notepad->isFixedPopup();
    m_ui->pinBtn->setAlphaValue(pinned ? pinnedAlpha : unpinnedAlpha);
    m_ui->pinBtn->setChecked(pinned);
}

void MainViewController::switchToNote(int index)
{
    const bool five = m_context.notepad->usesFiveNotes();
    showNote(five ? index + 1 : std::max(1, index));
}

void MainViewController::switchToButtonNote(int index)
{
    showNote(m_fiveButtons ? index + 1 : std::max(1, index));
}

void MainViewController::showNote(qint64 target)
{
    Notepad &notepad = *m_context.notepad;
    // The note left and the note made current, in one transaction.
    WriteBatch current;
    Notepad::addCurrentNote(current, target);
    if (!saveText(current)) {
        // Switching would replace the text on screen with the other note: keep it.
        qCWarning(lcEditor) << "the note could not be stored; staying on it";
        return;
    }
    if (notepad.isWaitingForFile() && !notepad.setCurrentNote(target))
        qCWarning(lcEditor) << "could not store the current note";
    m_currentNote = target;
    showCurrentNote();
    m_ui->noteView->setFocus(); // also after Space on a note button
}

void MainViewController::switchToNote0WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToButtonNote(0);
}

void MainViewController::switchToNote1WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToButtonNote(1);
}

void MainViewController::switchToNote2WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToButtonNote(2);
}

void MainViewController::switchToNote3WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToButtonNote(3);
}

void MainViewController::switchToNote4WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToButtonNote(4);
}

void MainViewController::switchStickyWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    Notepad &notepad = *m_context.notepad;
    if (!notepad.setFixedPopup(!notepad.isFixedPopup()))
        qCWarning(lcEditor) << "could not store the pin";
    updatePinAlpha();
    emit pinChanged(notepad.isFixedPopup());
}

void MainViewController::showMenuWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    emit menuRequested();
}

void MainViewController::didScroll(QObject *scrollView)
{
    Console::writeLine(LiveScrollCenter::describe(scrollView));
}
