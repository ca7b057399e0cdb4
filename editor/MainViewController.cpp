// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/MainViewController.h"

#include "editor/EditorButton.h"
#include "editor/LiveScrollCenter.h"
#include "editor/NoteView.h"
#include "platform/Console.h"
#include "platform/Logging.h"
#include "store/Notepad.h"
#include "store/RecoveryStore.h"
#include "ui_MainViewController.h"

#include <QFontDatabase>
#include <QLabel>

namespace {

constexpr int kRecoveryDelayMs = 1000;

bool isNamedFont(const QString &family)
{
    return family == u"Times New Roman" || family == u"Courier New" || family == u"Futura" ||
           family == u"SF Mono";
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
    m_ui->menuButton->setAccessibleName(tr("Menu"));
    m_ui->menuButton->setAccessibleDescription(
        tr("Settings, export, windowed mode and quitting Scrivlet"));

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
    m_recoveryTimer.setSingleShot(true);
    m_recoveryTimer.setInterval(kRecoveryDelayMs);
    connect(&m_recoveryTimer, &QTimer::timeout, this, &MainViewController::keepUnsavedTyping);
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

NoteView *MainViewController::textField() const
{
    return m_ui->noteView;
}

NoteView *MainViewController::noteView() const
{
    return m_ui->noteView;
}

QLabel *MainViewController::problemLabel() const
{
    return m_ui->problemLabel;
}

EditorButton *MainViewController::noteButton(int index) const
{
    return m_noteButtons.at(size_t(index));
}

EditorButton *MainViewController::pinBtn() const
{
    return m_ui->pinBtn;
}

EditorButton *MainViewController::menuButton() const
{
    return m_ui->menuButton;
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
    if (!saveText())
        qCWarning(lcEditor) << "the note could not be stored when the editor closed";
    // Keep a font chosen in the settings while this editor was open.
    if (notepad.font() == m_currentFont && !notepad.setFont(m_currentFont)) {
        qCWarning(lcEditor) << "could not store the font";
    }
}

bool MainViewController::saveText()
{
    // Waiting for the file, the editor holds nothing of the user's to store.
    if (m_context.notepad->isWaitingForFile())
        return true;
    // The note on screen, which another part may have stopped making current.
    const QString text = m_ui->noteView->noteText();
    const bool stored = m_context.notepad->saveNoteText(m_currentNote, text);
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
    m_baseText = text;
    if (m_context.recovery)
        m_context.recovery->clear(m_currentNote);
    return true;
}

void MainViewController::reloadNote()
{
    if (!m_viewLoaded)
        return;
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
    m_ui->noteView->setNoteText(m_context.recovery
                                    ? m_context.recovery->textToShow(m_currentNote, m_baseText)
                                    : m_baseText);
    m_filling = false;
    m_ui->noteView->moveCursor(QTextCursor::End); // typing goes on where the note ends
    if (notepad.usesFiveNotes()) {
        m_ui->note0Btn->show();
        m_ui->note4Btn->show();
        for (int i = 0; i < 5; ++i) {
            EditorButton *button = m_noteButtons[size_t(i)];
            button->setAlphaValue(m_currentNote == i + 1 ? currentNoteAlpha : otherNoteAlpha);
            button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            nameNoteButton(*button, i + 1);
        }
    } else {
        for (int i = 1; i <= 3; ++i) {
            m_noteButtons[size_t(i)]->setAlphaValue(m_currentNote == i ? currentNoteAlpha
                                                                       : otherNoteAlpha);
            nameNoteButton(*m_noteButtons[size_t(i)], i);
        }
    }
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
    m_ui->pinBtn->setAlphaValue(m_context.notepad->isFixedPopup() ? pinnedAlpha : unpinnedAlpha);
}

void MainViewController::switchToNote(int index)
{
    Notepad &notepad = *m_context.notepad;
    if (!saveText()) {
        // Switching would replace the text on screen with the other note: keep it.
        qCWarning(lcEditor) << "the note could not be stored; staying on it";
        return;
    }
    const bool five = notepad.usesFiveNotes();
    const qint64 target = five ? index + 1 : std::max(1, index);
    m_currentNote = target;
    if (!notepad.setCurrentNote(target))
        qCWarning(lcEditor) << "could not store the current note";
    showCurrentNote();
    m_ui->noteView->setFocus(); // also after Space on a note button
}

void MainViewController::switchToNote0WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToNote(0);
}

void MainViewController::switchToNote1WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToNote(1);
}

void MainViewController::switchToNote2WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToNote(2);
}

void MainViewController::switchToNote3WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToNote(3);
}

void MainViewController::switchToNote4WithSender(QObject *sender)
{
    Q_UNUSED(sender)
    switchToNote(4);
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
