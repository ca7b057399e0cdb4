// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeKeyboardMap.h"
#include "FakeStatusItem.h"
#include "TestSupport.h"

#include "editor/EditorButton.h"
#include "editor/LiveScrollCenter.h"
#include "editor/MainViewController.h"
#include "editor/NoteView.h"
#include "platform/gui/Popover.h"
#include "store/NoteTexts.h"
#include "store/RecoveryStore.h"

#include <QFile>
#include <QLabel>
#include <sys/stat.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <sqlite3.h>

// Drives the note editor with key and mouse events and checks three places against each other: the
// text on screen, the store that defaults() reads, and the recovery folder. init() makes a new
// store, recovery folder and popover for each test and each row. A test first puts its notes in
// the store, then calls present(), since the editor reads them when it is shown. Closing the
// popover or leaving a note is what makes the editor store its text.
class tst_MainViewController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editsFollowTheNoteExactly_data();
    void editsFollowTheNoteExactly();

    void firstStartShowsNoteOne();
    void loadMarksButtons_data();
    void loadMarksButtons();
    void switchStoresTheNoteLeftAndLoadsTheNext_data();
    void switchStoresTheNoteLeftAndLoadsTheNext();
    void controlDigitKeys_data();
    void controlDigitKeys();
    void typingRightAfterControlDigitGoesToTheNoteSwitchedTo();
    void digitKeysThatNeedShift_data();
    void digitKeysThatNeedShift();
    void noteButtonsFollowAModeChangedUnderTheEditor_data();
    void noteButtonsFollowAModeChangedUnderTheEditor();
    void noteButtonsFollowTheModeWhenTheWindowIsActiveAgain();
    void fonts_data();
    void fonts();
    void pinTwiceRestoresEverything();
    void windowedEditorHidesPinAndMenu();
    void menuButtonHiddenBySetting();
    void menuButtonClosesPopoverAndPopsTheMenu();
    void noteComesBackAsItWasTyped_data();
    void noteComesBackAsItWasTyped();
    void shiftReturnBreaksTheLineLikeReturn();
    void disappearingStoresTextAndFont();
    void fontChosenMeanwhileIsKept_data();
    void fontChosenMeanwhileIsKept();
    void savesUnderTheNoteShownWhenCurrentNoteMovedAway();
    void unshownEditorNeverStores();
    void returnAndTabInsertCharacters();
    void undoStaysWithinTheNoteShown();
    void typingAtTheEndStaysInView_data();
    void typingAtTheEndStaysInView();
    void longUnbreakableRunWrapsAnywhere_data();
    void longUnbreakableRunWrapsAnywhere();
    void longLineIsHeldInPiecesAndComesBackWhole_data();
    void longLineIsHeldInPiecesAndComesBackWhole();
    void piecesNeverCutACharacterAsShown_data();
    void piecesNeverCutACharacterAsShown();
    void arrowsCrossASeamAsAnyCharacter_data();
    void arrowsCrossASeamAsAnyCharacter();
    void wordArrowsGoTheWayTheLineIsWritten_data();
    void wordArrowsGoTheWayTheLineIsWritten();
    void wordMovesDoNotSeeThePieces_data();
    void wordMovesDoNotSeeThePieces();
    void resizedLongNoteIsPutInAgainUnchanged_data();
    void resizedLongNoteIsPutInAgainUnchanged();
    void resizeKeepsTheCaretWhereItWasInTheText();
    void noteGoesInAtItsFinalWidth_data();
    void noteGoesInAtItsFinalWidth();
    void appendedTextIsOneUndoStepOnALineOfItsOwn_data();
    void appendedTextIsOneUndoStepOnALineOfItsOwn();
    void appendKeepsTheUsersCursorAndTyping();
    void appendedLongLineIsHeldInPieces();
    void pastedLongLineIsHeldInPieces_data();
    void pastedLongLineIsHeldInPieces();
    void liveScrollPrintsOneLinePerLoadedEditor();
    void pausedTypingIsKeptUntilStored();
    void recoveredTypingIsShownAndStoredOnClose();
    void typingThatNeverPausesIsKeptToo();
    void refusedSaveIsSaidAboveTheKeptText();
    void storeInMemoryIsSaidAboveTheText();
    void bytesThatAreNotTextAreSaidBeforeAnEdit();
    void typingOverANoteThatArrivedGoesBelowIt();
    void unreadableNotesAreNeverShownAsDefaults();
    void buttonsAreNamedForScreenReaders_data();
    void buttonsAreNamedForScreenReaders();
    void buttonsWorkFromTheKeyboard();

private:
    // The popover or m_window owns the editor returned, so the pointer is good only as long as
    // they hold it.
    MainViewController *present(bool isWindow = false);

    // Holds the notepad and the defaults the editors work on. Some tests close or replace these,
    // and do so before present(), because the editor keeps the pointers it is given.
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<Popover> m_popover;
    // Lives through all the tests, which is why init() sets its count of menus back to zero.
    FakeStatusItem m_statusItem;
    QMenu m_menu;
    // Shared by the editors made from context(); it is how scrolling in one of them reaches the
    // others.
    LiveScrollCenter m_liveScroll;
    FakeKeyboardMap m_keyboardMap;
    // Owns an editor shown as a window; empty while a test uses the popover.
    std::unique_ptr<QWidget> m_window;

    // Looks the store up anew at each call, so it also gives the right one after a test has
    // replaced or reopened it.
    UserDefaults &defaults() { return *m_store->defaults; }
    EditorContext context()
    {
        // Plain pointers, which the editor does not own: the objects behind them have to outlive
        // it. They are taken at the time of the call, so a recovery store put in place before
        // present() is the one used.
        return {m_store->notepad.get(), &m_liveScroll, m_recovery.get(), &m_keyboardMap};
    }
    // cleanup() leaves it alone; init() replaces it, and by then the window and the popover of the
    // test before are gone.
    std::unique_ptr<RecoveryStore> m_recovery;
};

// Starts each test with an empty store in a folder of its own. The recovery files go into a
// subfolder of it, so they vanish with the store.
void tst_MainViewController::init()
{
    m_store = std::make_unique<TempStore>();
    m_recovery = std::make_unique<RecoveryStore>(m_store->dir.filePath(QStringLiteral("state")));
    m_popover = std::make_unique<Popover>();
    m_statusItem.m_menuPopUps = 0;
}

// The order matters: an editor that goes away may still store its text, so the window and the
// popover are let go while the store is there.
void tst_MainViewController::cleanup()
{
    m_window.reset();
    m_popover.reset();
    m_store.reset();
}

// Shows a fresh editor the way the shell does: in the popover, or in a
// window, with its pin and menu button wired as the shell wires them.
MainViewController *tst_MainViewController::present(bool isWindow)
{
    // The raw pointer is taken first, because ownership moves to the window or the popover below.
    auto editor = MainViewController::makeController(context());
    MainViewController *raw = editor.get();
    // The popover is the connection's context object, so the lambda cannot run once the popover is
    // gone.
    connect(raw, &MainViewController::pinChanged, m_popover.get(), [this](bool pinned) {
        m_popover->setBehavior(pinned ? Popover::Behavior::ApplicationDefined
                                      : Popover::Behavior::Transient);
    });
    // The popover closes before the menu opens, which also stores the note;
    // menuButtonClosesPopoverAndPopsTheMenu() checks both.
    connect(raw, &MainViewController::menuRequested, m_popover.get(), [this, raw] {
        m_popover->performClose(raw);
        m_statusItem.popUpStatusItemMenu(&m_menu);
    });
    // Set before the editor is shown, since it decides whether the pin and menu buttons appear.
    editor->setIsWindow(isWindow);
    if (isWindow) {
        m_window = std::move(editor);
        m_window->show();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("window did not become active");
    } else {
        m_popover->setContentWidget(editor.release());
        // The rectangle is the anchor the popover hangs from, in the place of a tray icon of 22 by
        // 22 pixels.
        m_popover->showRelativeToRect(QRect(600, 0, 22, 22));
        // Keys go to the active window, so the tests wait for it. A failure is only a warning
        // here, because QVERIFY cannot be used in a function that returns a value.
        if (!QTest::qWaitForWindowActive(m_popover.get()))
            qWarning("popover did not become active");
    }
    return raw;
}

// The state on an empty store: the default text of note 1 in Courier New 12, three note buttons
// with the first marked, the pin dimmed and the menu button shown.
void tst_MainViewController::firstStartShowsNoteOne()
{
    MainViewController *editor = present();
    QVERIFY(editor->isViewLoaded());
    QCOMPARE(editor->currentNote(), 1);
    QCOMPARE(editor->noteView()->toPlainText(),
             NoteTexts::defaultTextForKey(QStringLiteral("note")));
    QCOMPARE(noteButton(editor, 1)->alphaValue(), 1.0);
    QCOMPARE(noteButton(editor, 2)->alphaValue(), 0.4);
    QCOMPARE(noteButton(editor, 3)->alphaValue(), 0.4);
    // The five buttons are numbered 0 to 4. With three notes, buttons 1 to 3 stand for notes 1 to
    // 3 and the outer two are hidden; with five, button 0 is note 1 and button 4 is note 5.
    QVERIFY(noteButton(editor, 0)->isHidden());
    QVERIFY(noteButton(editor, 4)->isHidden());
    QCOMPARE(control<EditorButton>(editor, "pinBtn")->alphaValue(), 0.3);
    QCOMPARE(editor->noteView()->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(editor->noteView()->font().pointSizeF(), 12.0);
    QVERIFY(control<EditorButton>(editor, "menuButton")->isVisible());
}

// Pairs the stored mode and note with the opacity each button must have: 1.0 for the note shown,
// 0.4 for the others.
void tst_MainViewController::loadMarksButtons_data()
{
    QTest::addColumn<bool>("five");
    QTest::addColumn<qint64>("note");
    QTest::addColumn<QList<qreal>>("alphas"); // buttons 0..4; -1: hidden, not touched
    // With five notes, note 5 is on button 4, one less than its number.
    QTest::newRow("five notes, note 5")
        << true << qint64(5) << QList<qreal>{0.4, 0.4, 0.4, 0.4, 1.0};
    QTest::newRow("five notes, note 1")
        << true << qint64(1) << QList<qreal>{1.0, 0.4, 0.4, 0.4, 0.4};
    QTest::newRow("three notes, note 3")
        << false << qint64(3) << QList<qreal>{-1, 0.4, 0.4, 1.0, -1};
    // Note 4 has no button when there are three notes, so all three stay dimmed although a note is
    // shown.
    QTest::newRow("three notes, stored note 4")
        << false << qint64(4) << QList<qreal>{-1, 0.4, 0.4, 0.4, -1};
}

void tst_MainViewController::loadMarksButtons()
{
    QFETCH(bool, five);
    QFETCH(qint64, note);
    QFETCH(QList<qreal>, alphas);
    QVERIFY(defaults().setBool("usefivenotes", five));
    QVERIFY(defaults().setInteger("current-note", note));
    MainViewController *editor = present();
    // Nothing has been saved, so each note shows its default text; this holds for note 4 in
    // three-note mode too.
    QCOMPARE(editor->noteView()->toPlainText(),
             NoteTexts::defaultTextForKey(NoteTexts::keyForNote(note)));
    for (int i = 0; i < 5; ++i) {
        if (alphas[i] < 0) {
            QVERIFY(noteButton(editor, i)->isHidden());
        } else {
            QVERIFY(noteButton(editor, i)->isVisible());
            QCOMPARE(noteButton(editor, i)->alphaValue(), alphas[i]);
        }
    }
}

// The columns give the button clicked, the note it must lead to, and the key under which the note
// left behind must be stored.
void tst_MainViewController::switchStoresTheNoteLeftAndLoadsTheNext_data()
{
    QTest::addColumn<bool>("five");
    QTest::addColumn<qint64>("startNote");
    QTest::addColumn<int>("button");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QString>("leftKey");
    QTest::newRow("three: button 2") << false << qint64(1) << 2 << qint64(2) << "note";
    // Button 0 belongs to the five-note layout, yet in three-note mode it still counts as note 1
    // and not as a note 0.
    QTest::newRow("three: button 0 is note 1") << false << qint64(3) << 0 << qint64(1) << "note-3";
    // The note left has no button of its own in this mode and must be stored under its own key all
    // the same.
    QTest::newRow("three: from stored note 4") << false << qint64(4) << 1 << qint64(1) << "note-4";
    QTest::newRow("five: button 4") << true << qint64(2) << 4 << qint64(5) << "note-2";
    QTest::newRow("five: button 0") << true << qint64(5) << 0 << qint64(1) << "note-5";
    QTest::newRow("same note again") << false << qint64(2) << 2 << qint64(2) << "note-2";
}

// Clicks from one note to another and checks both halves of the switch: the text on screen goes to
// the old note's key, and the new note's text comes in.
void tst_MainViewController::switchStoresTheNoteLeftAndLoadsTheNext()
{
    QFETCH(bool, five);
    QFETCH(qint64, startNote);
    QFETCH(int, button);
    QFETCH(qint64, target);
    QFETCH(QString, leftKey);
    QVERIFY(defaults().setBool("usefivenotes", five));
    QVERIFY(defaults().setInteger("current-note", startNote));
    // Where the row switches to the note already shown, the target text goes under number 99, so
    // it cannot be mistaken for that note's text.
    QVERIFY(m_store->notepad->saveNoteText(target == startNote ? 99 : target,
                                           QStringLiteral("target text")));
    MainViewController *editor = present();
    editor->noteView()->setPlainText(QStringLiteral("typed on screen"));

    QTest::mouseClick(noteButton(editor, button), Qt::LeftButton);

    QCOMPARE(defaults().stringForKey(leftKey), QStringLiteral("typed on screen"));
    QCOMPARE(defaults().integerForKey("current-note"), target);
    QCOMPARE(editor->currentNote(), target);
    // Clicking the note already shown stores it and loads it again, so the typed text must still
    // be there.
    QCOMPARE(editor->noteView()->toPlainText(), target == startNote
                                                    ? QStringLiteral("typed on screen")
                                                    : QStringLiteral("target text"));
    // Every button's opacity: the new note's marked, every other one dimmed.
    const int markedButton = five ? int(target) - 1 : int(target);
    // Only the buttons of the mode in use are looked at: 0 to 4 with five notes, 1 to 3 with
    // three.
    for (int i = five ? 0 : 1; i <= (five ? 4 : 3); ++i)
        QCOMPARE(noteButton(editor, i)->alphaValue(), i == markedButton ? 1.0 : 0.4);
}

void tst_MainViewController::controlDigitKeys_data()
{
    QTest::addColumn<bool>("five");
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("target");
    QTest::newRow("three: Ctrl+3") << false << int(Qt::Key_3) << qint64(3);
    // A target of 1 means no switch at all, as the editor starts on note 1.
    QTest::newRow("three: Ctrl+5 does nothing") << false << int(Qt::Key_5) << qint64(1);
    QTest::newRow("five: Ctrl+5") << true << int(Qt::Key_5) << qint64(5);
    QTest::newRow("five: Ctrl+4") << true << int(Qt::Key_4) << qint64(4);
}

// The keys go to the popover and not to the text, so they have to work as shortcuts of the whole
// window.
void tst_MainViewController::controlDigitKeys()
{
    QFETCH(bool, five);
    QFETCH(int, key);
    QFETCH(qint64, target);
    QVERIFY(defaults().setBool("usefivenotes", five));
    MainViewController *editor = present();
    QTest::keyClick(m_popover.get(), Qt::Key(key), Qt::ControlModifier);
    QTRY_COMPARE(editor->currentNote(), target);
    // For the row where nothing may happen, the comparison above passes at once; after the wait,
    // the second one would see a switch that came late.
    QTest::qWait(150); // a shortcut that should not fire has had its chance
    QCOMPARE(editor->currentNote(), target);
    // Going back to note 1 shows that the shortcuts still work after a switch.
    if (five) {
        QTest::keyClick(m_popover.get(), Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(editor->currentNote(), 1);
    }
}

void tst_MainViewController::typingRightAfterControlDigitGoesToTheNoteSwitchedTo()
{
    QVERIFY(m_store->notepad->saveNoteText(1, QStringLiteral("one")));
    QVERIFY(m_store->notepad->saveNoteText(2, QStringLiteral("two")));
    MainViewController *editor = present();
    // No pause between the keys: the switch is made by the time the next key comes.
    QTest::keyClick(m_popover.get(), Qt::Key_2, Qt::ControlModifier);
    // Typed without a wait, so the event loop gets no extra turn between the switch and this key.
    QTest::keyClicks(editor->noteView(), QStringLiteral("!"));
    QCOMPARE(editor->currentNote(), 2);
    // The caret of the note switched to is at its end, so the character comes after "two".
    QCOMPARE(editor->noteView()->noteText(), QStringLiteral("two!"));
    // The first note is stored as it was, without the character typed after the switch.
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("one"));
}

void tst_MainViewController::digitKeysThatNeedShift_data()
{
    // Presses as French AZERTY makes them: the number row types & é " ' (
    // and so on, its digits with Shift (the fake's map).
    QTest::addColumn<bool>("five");
    // The modifiers travel as an int because the table holds Ctrl and Alt combined as flags.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QString>("typed");
    const int ctrl = int(Qt::ControlModifier);
    // keyCode is what the fake map turns into a digit: 11 is the 2 key, 13 the 4 key and 14 the 5
    // key, while 20 has no digit. An empty last column means that the press types nothing.
    QTest::newRow("Ctrl and the 2 key (é)") << false << ctrl << 11u << int(Qt::Key_Eacute)
                                            << QStringLiteral("\u00e9") << qint64(2) << "";
    QTest::newRow("five: Ctrl and the 5 key (()")
        << true << ctrl << 14u << int(Qt::Key_ParenLeft) << "(" << qint64(5) << "";
    // The key does carry a digit, but with three notes there is no note 4 to go to.
    QTest::newRow("three: Ctrl and the 4 key (') does nothing")
        << false << ctrl << 13u << int(Qt::Key_Apostrophe) << "'" << qint64(1) << "";
    QTest::newRow("Ctrl and a key without a digit ())")
        << false << ctrl << 20u << int(Qt::Key_ParenRight) << ")" << qint64(1) << "";
    // (The text takes Ctrl+Alt as AltGr, as Qt does everywhere.)
    QTest::newRow("Ctrl+Alt and the 2 key: no note key")
        << false << int(Qt::ControlModifier | Qt::AltModifier) << 11u << int(Qt::Key_Eacute)
        << QStringLiteral("\u00e9") << qint64(1) << QStringLiteral("\u00e9");
    // Without Ctrl the key is ordinary typing, even though the map has a digit for it.
    QTest::newRow("the 2 key alone types é")
        << false << 0 << 11u << int(Qt::Key_Eacute) << QStringLiteral("\u00e9") << qint64(1)
        << QStringLiteral("\u00e9");
}

void tst_MainViewController::digitKeysThatNeedShift()
{
    QFETCH(bool, five);
    QFETCH(int, modifiers);
    QFETCH(quint32, keyCode);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(qint64, target);
    QFETCH(QString, typed);
    QVERIFY(defaults().setBool("usefivenotes", five));
    // Note 1 starts empty, so its whole text can be compared with what the press typed.
    QVERIFY(m_store->notepad->saveNoteText(1, QString()));
    MainViewController *editor = present();
    // A press no shortcut took, as the text view gets it (X's state: Control is 4).
    const quint32 state =
        (modifiers & Qt::ControlModifier ? 0x4 : 0) | (modifiers & Qt::AltModifier ? 0x8 : 0);
    // Built by hand because the press needs native values: keyCode goes in as the scan code and
    // state as the native modifiers, for example 0x4 | 0x8 = 0xc for Ctrl+Alt. The virtual key
    // stays 0.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), keyCode, 0, state,
                    text);
    // sendEvent() hands the press straight to the text view, past Qt's shortcut handling, so what
    // is tested is the view's own treatment of it.
    QApplication::sendEvent(editor->noteView(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), keyCode, 0, state,
                      text);
    QApplication::sendEvent(editor->noteView(), &release);
    QCOMPARE(editor->currentNote(), target);
    // Only rows that stay on note 1 have typed text to compare; in the others a different note is
    // on screen.
    if (target == 1)
        QCOMPARE(editor->noteView()->noteText(), typed);
}

// Each row has a click made with the buttons of the old mode still on screen, then a key that
// exists only in the new mode or has the same meaning there.
void tst_MainViewController::noteButtonsFollowAModeChangedUnderTheEditor_data()
{
    QTest::addColumn<bool>("fiveBefore");
    QTest::addColumn<qint64>("startNote");
    QTest::addColumn<int>("button");
    QTest::addColumn<qint64>("buttonNote");
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("keyNote");
    // The second circle of five is note 2 (the three-note reckoning: 1);
    // then three buttons, Ctrl+3 on the third.
    QTest::newRow("five, then three")
        << true << qint64(2) << 1 << qint64(2) << int(Qt::Key_3) << qint64(3);
    // The first circle of three is note 1 (the five-note reckoning: 2);
    // then five buttons, Ctrl+5 on the fifth.
    QTest::newRow("three, then five")
        << false << qint64(3) << 1 << qint64(1) << int(Qt::Key_5) << qint64(5);
}

// The mode changes while the editor is open. The first click must go to the note its button stood
// for when it was drawn; after that, buttons and keys follow the new mode.
void tst_MainViewController::noteButtonsFollowAModeChangedUnderTheEditor()
{
    QFETCH(bool, fiveBefore);
    QFETCH(qint64, startNote);
    QFETCH(int, button);
    QFETCH(qint64, buttonNote);
    QFETCH(int, key);
    QFETCH(qint64, keyNote);
    QVERIFY(defaults().setBool("usefivenotes", fiveBefore));
    QVERIFY(defaults().setInteger("current-note", startNote));
    MainViewController *editor = present();
    m_store->notepad->setUsesFiveNotes(!fiveBefore); // the settings window, the editor open

    // With five notes drawn, button 1 is note 2; with three drawn, it is note 1. Reckoning by the
    // new mode would swap the two.
    QTest::mouseClick(noteButton(editor, button), Qt::LeftButton);
    QCOMPARE(editor->currentNote(), buttonNote);
    QCOMPARE(defaults().integerForKey("current-note"), buttonNote);
    // From that switch on, the buttons and keys of the mode now in use.
    QCOMPARE(noteButton(editor, 0)->isVisible(), !fiveBefore);
    // The outer buttons show exactly when the mode now in use has five notes, which is when it did
    // not before.
    QCOMPARE(noteButton(editor, 4)->isVisible(), !fiveBefore);
    QTest::keyClick(m_popover.get(), Qt::Key(key), Qt::ControlModifier);
    QTRY_COMPARE(editor->currentNote(), keyNote);
    // Ctrl+1 means note 1 in both modes, so it ends each row the same way.
    QTest::keyClick(m_popover.get(), Qt::Key_1, Qt::ControlModifier);
    QTRY_COMPARE(editor->currentNote(), 1);
}

// Here no click comes first: becoming the active window again must be enough for the editor to
// take up the new mode.
void tst_MainViewController::noteButtonsFollowTheModeWhenTheWindowIsActiveAgain()
{
    MainViewController *editor = present(true);
    QVERIFY(!noteButton(editor, 0)->isVisible());
    QWidget settings; // where the mode is changed
    // Another window has to become active first, or the editor would never lose activation and so
    // could not regain it.
    settings.show();
    settings.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    m_store->notepad->setUsesFiveNotes(true);
    settings.hide();
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));

    QVERIFY(noteButton(editor, 0)->isVisible());
    QVERIFY(noteButton(editor, 4)->isVisible());
    QCOMPARE(noteButton(editor, 0)->alphaValue(), 1.0); // note 1, shown
    // Ctrl+1 asks for the note already shown. Reckoned by three-note buttons, the first of five
    // could lead elsewhere; the wait gives such a switch time to show.
    QTest::keyClick(editor, Qt::Key_1, Qt::ControlModifier);
    QTest::qWait(100);
    QCOMPARE(editor->currentNote(), 1);
    // Ctrl+4 has a meaning only with five notes, so this shows that the keys follow the mode as
    // well as the buttons.
    QTest::keyClick(editor, Qt::Key_4, Qt::ControlModifier);
    QTRY_COMPARE(editor->currentNote(), 4);
}

void tst_MainViewController::fonts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("systemFont");
    QTest::newRow("Futura") << "Futura" << false;
    QTest::newRow("SF Mono") << "SF Mono" << false;
    QTest::newRow("Times New Roman") << "Times New Roman" << false;
    QTest::newRow("System") << "System" << true;
    // A name the editor does not offer, and one that differs in case, must both fall back to the
    // system font: the stored name is matched exactly.
    QTest::newRow("an unknown name") << "Comic Sans MS" << true;
    QTest::newRow("case differs") << "futura" << true;
}

void tst_MainViewController::fonts()
{
    QFETCH(QString, stored);
    QFETCH(bool, systemFont);
    QVERIFY(defaults().setString("font", stored));
    QVERIFY(defaults().setDouble("fontsize", 16));
    MainViewController *editor = present();
    const QFont font = editor->noteView()->font();
    // For a known name the font asked for is compared, so the test does not need that font to be
    // installed.
    QCOMPARE(font.family(),
             systemFont ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : stored);
    QCOMPARE(font.pointSizeF(), 16.0);
    // The editor still reports the stored name where it shows the system font, so the fallback
    // does not replace the user's choice.
    QCOMPARE(editor->currentFont(), stored);
}

// Each click must change three things together: the stored setting, the opacity of the pin and the
// behaviour of the popover. The second click has to bring all three back.
void tst_MainViewController::pinTwiceRestoresEverything()
{
    MainViewController *editor = present();
    // Sets the starting behaviour explicitly, so the comparison after the second click has a known
    // state to return to.
    m_popover->setBehavior(Popover::Behavior::Transient);
    QTest::mouseClick(control<EditorButton>(editor, "pinBtn"), Qt::LeftButton);
    QCOMPARE(defaults().boolForKey("fixedpopup"), true);
    QCOMPARE(control<EditorButton>(editor, "pinBtn")->alphaValue(), 0.8);
    // Reached through the pinChanged connection made in present(), so this also shows that the
    // signal carries the new state.
    QCOMPARE(m_popover->behavior(), Popover::Behavior::ApplicationDefined);
    QTest::mouseClick(control<EditorButton>(editor, "pinBtn"), Qt::LeftButton);
    QCOMPARE(defaults().boolForKey("fixedpopup"), false);
    QCOMPARE(control<EditorButton>(editor, "pinBtn")->alphaValue(), 0.3);
    QCOMPARE(m_popover->behavior(), Popover::Behavior::Transient);
    QVERIFY(m_popover->isShown());
}

void tst_MainViewController::windowedEditorHidesPinAndMenu()
{
    // The setting would show the menu button, so if it is hidden here, the window is the reason.
    QVERIFY(defaults().setBool("hidemenubutton", false));
    MainViewController *editor = present(true);
    QVERIFY(control<EditorButton>(editor, "pinBtn")->isHidden());
    QVERIFY(control<EditorButton>(editor, "menuButton")->isHidden());
}

void tst_MainViewController::menuButtonHiddenBySetting()
{
    QVERIFY(defaults().setBool("hidemenubutton", true));
    MainViewController *editor = present();
    QVERIFY(control<EditorButton>(editor, "menuButton")->isHidden());
    // The setting concerns the menu button alone; the pin must stay.
    QVERIFY(control<EditorButton>(editor, "pinBtn")->isVisible());
}

// Follows one click through present()'s wiring: the popover closes, the menu opens once, and the
// note has been stored on the way.
void tst_MainViewController::menuButtonClosesPopoverAndPopsTheMenu()
{
    MainViewController *editor = present();
    editor->noteView()->setPlainText(QStringLiteral("kept"));
    QTest::mouseClick(control<EditorButton>(editor, "menuButton"), Qt::LeftButton);
    QVERIFY(!m_popover->isShown());
    QCOMPARE(m_statusItem.m_menuPopUps, 1);
    QCOMPARE(m_statusItem.m_lastMenu.data(), &m_menu);
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("kept"));
}

// stored is the note as it lies in the store; afterTyping is what must be there once "!" has been
// typed at its end. Most rows differ in that character alone; the rows with U+2029 also show what
// an edit makes of it.
void tst_MainViewController::noteComesBackAsItWasTyped_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("afterTyping"); // with "!" typed at the end
    // Builds the string from single UTF-16 units with an explicit length. A literal would end at
    // the NUL, and half a surrogate pair cannot be written as an ordinary character.
    const auto u = [](std::initializer_list<char16_t> units) {
        return QString(reinterpret_cast<const QChar *>(std::data(units)), qsizetype(units.size()));
    };
    QTest::newRow("plain ASCII") << u({'a', ' ', 'b'}) << u({'a', ' ', 'b', '!'});
    QTest::newRow("no-break space")
        << u({'1', '0', 0xa0, 'k', 'm'}) << u({'1', '0', 0xa0, 'k', 'm', '!'});
    QTest::newRow("CR LF") << u({'a', '\r', '\n', 'b', '\r', '\n'})
                           << u({'a', '\r', '\n', 'b', '\r', '\n', '!'});
    QTest::newRow("lone CR") << u({'a', '\r', 'b'}) << u({'a', '\r', 'b', '!'});
    QTest::newRow("LF") << u({'a', '\n', 'b'}) << u({'a', '\n', 'b', '!'});
    QTest::newRow("U+2028 line separator") << u({'a', 0x2028, 'b'}) << u({'a', 0x2028, 'b', '!'});
    // The document cannot hold a paragraph separator: an edit makes it the note's line break.
    QTest::newRow("U+2029 paragraph separator")
        << u({'a', 0x2029, 'b'}) << u({'a', '\n', 'b', '!'});
    // The separator becomes CR LF here and LF in the row before: an edit turns it into the kind of
    // break the note already uses.
    QTest::newRow("U+2029 in a CR LF note") << u({'a', '\r', '\n', 'b', 0x2029, 'c'})
                                            << u({'a', '\r', '\n', 'b', '\r', '\n', 'c', '!'});
    QTest::newRow("tab") << u({'a', '\t', 'b'}) << u({'a', '\t', 'b', '!'});
    QTest::newRow("NUL") << u({'a', 0, 'b'}) << u({'a', 0, 'b', '!'});
    QTest::newRow("half surrogate") << u({'a', 0xd800, 'b'}) << u({'a', 0xd800, 'b', '!'});
    QTest::newRow("emoji") << u({0xd83d, 0xde00}) << u({0xd83d, 0xde00, '!'});
    QTest::newRow("combining mark") << u({'e', 0x301}) << u({'e', 0x301, '!'});
    QTest::newRow("RTL mark") << u({0x5e9, 0x200f, '1'}) << u({0x5e9, 0x200f, '1', '!'});
}

// Shown and closed, a note is stored as it was, byte for byte; typed into,
// it keeps every character the user had and the line breaks of its kind.
void tst_MainViewController::noteComesBackAsItWasTyped()
{
    QFETCH(QString, stored);
    QFETCH(QString, afterTyping);
    QVERIFY(defaults().setString("note", stored));
    present();
    // First round: shown and closed without a key, so even the text a document cannot hold must
    // come back as it was.
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), stored);

    // Second round: a new editor on the same note, this time with a character typed before
    // closing.
    MainViewController *editor = present();
    QTest::keyClick(editor->noteView(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor->noteView(), QStringLiteral("!"));
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), afterTyping);
}

// Qt's text widgets put U+2028 into the text for Shift+Return. The note must get a plain line feed
// instead, the same as for Return.
void tst_MainViewController::shiftReturnBreaksTheLineLikeReturn()
{
    QVERIFY(defaults().setString("note", QStringLiteral("a")));
    MainViewController *editor = present();
    QTest::keyClick(editor->noteView(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor->noteView(), QStringLiteral("b"));
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("a\nb"));
}

// Closing writes the text and the font name, the latter even though it is the default and nobody
// chose it.
void tst_MainViewController::disappearingStoresTextAndFont()
{
    MainViewController *editor = present();
    editor->noteView()->setPlainText(QStringLiteral("closing"));
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("closing"));
    QCOMPARE(defaults().stringForKey("font"), QStringLiteral("Courier New"));
}

void tst_MainViewController::fontChosenMeanwhileIsKept_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("stored at once") << false;
    // The choice and the close both wait for another program's lock.
    QTest::newRow("waiting for a lock") << true;
}

// The font is changed in the store while an editor showing Courier New is open. Closing that
// editor stores its text and font, and must not write the old font over the new choice.
void tst_MainViewController::fontChosenMeanwhileIsKept()
{
    QFETCH(bool, locked);
    MainViewController *editor = present();
    editor->noteView()->setPlainText(QStringLiteral("typed"));
    // Both rows take the lock and one lets go of it at once, so the steps after it are the same
    // for both.
    AnotherProgramsLock lock(m_store->path());
    if (!locked)
        lock.release();
    QCOMPARE(lock.isHeld(), locked);
    // The settings window
    QCOMPARE(defaults().setString("font", QStringLiteral("Futura")), !locked);
    m_popover->performClose(nullptr);
    lock.release();
    // With the lock gone, the waiting writes go through in their own time, so the test waits up to
    // five seconds for none to be left.
    QTRY_VERIFY_WITH_TIMEOUT(!defaults().hasDeferredWrites(), 5000);
    // Read only after all writes are done; the order in which the choice and the close were
    // written would show here.
    QCOMPARE(defaults().stringForKey("font"), QStringLiteral("Futura"));
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("typed"));
}

// The editor has to remember which note it is showing. Asking the store for the current note when
// closing would give note 1 here, and its text would be overwritten with that of note 5.
void tst_MainViewController::savesUnderTheNoteShownWhenCurrentNoteMovedAway()
{
    QVERIFY(defaults().setBool("usefivenotes", true));
    QVERIFY(defaults().setInteger("current-note", 5));
    QVERIFY(m_store->notepad->saveNoteText(1, QStringLiteral("note one")));
    MainViewController *editor = present(true);
    editor->noteView()->setPlainText(QStringLiteral("five on screen"));
    m_store->notepad->setUsesFiveNotes(false); // makes note 1 current
    m_window->close();
    QCOMPARE(defaults().stringForKey("note-5"), QStringLiteral("five on screen"));
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("note one"));
}

void tst_MainViewController::unshownEditorNeverStores()
{
    {
        // The editor is made and destroyed without being shown. It has loaded no note, so storing
        // its empty text would wipe the real one.
        auto editor = MainViewController::makeController(context());
        QVERIFY(!editor->isViewLoaded());
    }
    QVERIFY(!defaults().contains("note"));
    QVERIFY(!defaults().contains("font"));
}

// In the note text Tab is a character and not a way to the next control, so the focus must still
// be in the text at the end.
void tst_MainViewController::returnAndTabInsertCharacters()
{
    MainViewController *editor = present();
    editor->noteView()->clear();
    QTest::keyClicks(editor->noteView(), QStringLiteral("a"));
    QTest::keyClick(editor->noteView(), Qt::Key_Return);
    QTest::keyClick(editor->noteView(), Qt::Key_Tab);
    QTest::keyClicks(editor->noteView(), QStringLiteral("b"));
    QCOMPARE(editor->noteView()->toPlainText(), QStringLiteral("a\n\tb"));
    QVERIFY(editor->noteView()->hasFocus());
}

// The undo history belongs to one note. If it outlived a switch, Ctrl+Z in note 2 could bring in
// the text of note 1, and the next save would store it there.
void tst_MainViewController::undoStaysWithinTheNoteShown()
{
    QVERIFY(m_store->notepad->saveNoteText(2, QStringLiteral("second")));
    MainViewController *editor = present();
    QTest::keyClicks(editor->noteView(), QStringLiteral(" typed"));
    QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton);

    QTest::keyClick(editor->noteView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->noteView()->toPlainText(), QStringLiteral("second"));
    // Loading a note must not count as an edit that can be undone, or one undo too many would
    // empty it.
    QVERIFY(!editor->noteView()->document()->isUndoAvailable());
    // Undo works again for what is typed in the new note, and stops at the text that was loaded.
    QTest::keyClicks(editor->noteView(), QStringLiteral("!"));
    QTest::keyClick(editor->noteView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->noteView()->toPlainText(), QStringLiteral("second"));
}

// Four places with 1 to 30 lines each make 120 rows, so the end of the text falls at many
// different heights against the edge of the view.
void tst_MainViewController::typingAtTheEndStaysInView_data()
{
    QTest::addColumn<bool>("isWindow");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lines");
    const struct
    {
        const char *name;
        bool isWindow;
        int width;
        int height;
    } places[] = {{"small popover", false, 300, 200},
                  {"popover", false, 400, 300},
                  {"large popover", false, 600, 400},
                  {"window", true, 400, 300}};
    for (const auto &place : places) {
        for (int lines = 1; lines <= 30; ++lines) {
            QTest::addRow("%s, %d lines", place.name, lines)
                << place.isWindow << place.width << place.height << lines;
        }
    }
}

// Lines of 79 characters wrap into two or three rows: the view must follow
// the cursor to the end whatever the count of rows against line breaks.
void tst_MainViewController::typingAtTheEndStaysInView()
{
    QFETCH(bool, isWindow);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, lines);
    // "wrapped words " is 14 characters; six times that is 84, cut to 79 before the line break is
    // added.
    const QString line =
        QStringLiteral("%1\n").arg(QString(QStringLiteral("wrapped words ")).repeated(6).left(79));
    // The last line is trimmed of its break, so the note ends in text and the caret goes to the
    // end of a full line, not to an empty one below.
    QVERIFY(defaults().setString("note", line.repeated(lines - 1) + line.trimmed()));
    // present() is not used because the size has to be set before the editor is shown.
    auto owned = MainViewController::makeController(context());
    MainViewController *editor = owned.get();
    editor->setIsWindow(isWindow);
    if (isWindow) {
        m_window = std::move(owned);
        m_window->resize(width, height);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    } else {
        m_popover->setContentWidget(owned.release());
        m_popover->setContentSize(QSize(width, height));
        m_popover->showRelativeToRect(QRect(600, 0, 22, 22));
        QVERIFY(QTest::qWaitForWindowExposed(m_popover.get()));
    }
    NoteView *view = editor->noteView();
    // Going to the top first makes the view scroll the whole way to the end, even if it was there
    // already.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, QStringLiteral(" typed at the end"));
    // Lets a scroll or layout that was put off happen before the caret is measured.
    QCoreApplication::processEvents();
    const QRect cursor = view->cursorRect();
    // The whole caret has to be inside; a caret cut off at the lower edge is a failure too. The
    // message gives its place and the size of the view.
    QVERIFY2(view->viewport()->rect().contains(cursor),
             qPrintable(QStringLiteral("cursor at %1,%2 outside the %3 x %4 viewport")
                            .arg(cursor.x())
                            .arg(cursor.y())
                            .arg(view->viewport()->width())
                            .arg(view->viewport()->height())));
}

// The edits the view reports, replayed over the note it was given, are the
// note it has: line breaks of every form, edits across lines, paste, undo.
// Where it cannot follow (pieces of a long line, a note the document holds
// in another form until edited) it says so instead.
void tst_MainViewController::editsFollowTheNoteExactly_data()
{
    // losses is the number of times the view must say that it cannot describe a change as an edit.
    // It is 0 for notes it can follow from the first key, and -1 for a note it cannot follow at
    // all.
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("losses"); // changes not followed; -1: none followed
    QTest::newRow("LF lines") << QStringLiteral("first line\nsecond\n\nlast") << 0;
    // Held in the document's form until the first edit, then followed.
    QTest::newRow("CR LF lines") << QStringLiteral("first line\r\nsecond\r\n\r\nlast") << 2;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("odd characters") << QStringLiteral("tab\there\u00a0nbsp\u2028sep\nend") << 0;
    // 5000 characters on one line are held in pieces, and for such a note no change is reported as
    // an edit.
    QTest::newRow("a long line in pieces") << QString(5000, u'x') + QStringLiteral("\nend") << -1;
}

// Uses a NoteView by itself. Two signals are collected while a series of keys is sent: noteEdited
// with an edit to replay, and editsLost when there is none. At the end, the edits since the last
// loss, applied to the text of that moment, must give the view's text.
void tst_MainViewController::editsFollowTheNoteExactly()
{
    QFETCH(QString, note);
    QFETCH(int, losses);
    NoteView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setNoteText(note);
    QList<NoteEdit> edits;
    int lost = 0;
    int followed = 0;
    // The text the collected edits apply to: the note as given, until a loss replaces it.
    QString base = note;
    connect(&view, &NoteView::noteEdited, &view, [&](const NoteEdit &edit) {
        edits << edit;
        ++followed;
    });
    // Lost: the whole text is kept then, and edits follow from it.
    connect(&view, &NoteView::editsLost, &view, [&] {
        // After a loss the edits so far no longer lead to the text, so the whole text becomes the
        // new base and the list starts again.
        ++lost;
        base = view.noteText();
        edits.clear();
    });
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&view, QStringLiteral(" typed"));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClicks(&view, QStringLiteral("new line"));
    // The keys from here work at line breaks: Backspace at the start of the second line removes a
    // break, and Shift+Down then selects across one.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Backspace); // joins two lines
    QTest::keyClicks(&view, QStringLiteral("+"));
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier); // a selection across a break
    QTest::keyClicks(&view, QStringLiteral("over"));
    // The clipboard holds CR LF, which has to be reported in the form the note gets and not as it
    // was copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted\r\ntwo lines"));
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    // Undo is a change like any other and has to be reported as an edit too, or the replay would
    // still contain the paste.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Backspace);
    // For the line in pieces, each change must be a loss; none may come as an edit that would be
    // wrong when replayed.
    if (losses < 0) {
        QVERIFY(lost > 5);
        QCOMPARE(followed, 0);
        return;
    }
    QCOMPARE(lost, losses);
    // Makes sure that the comparison below rests on real edits and does not pass because hardly
    // any were reported.
    QVERIFY(followed > 5);
    QCOMPARE(NoteEdit::apply(base, edits), view.noteText());
}

// Each row names two notes and the wrap mode expected for each. The limit lies between the last
// two rows: a run of 999 characters still counts as a word, one of 1000 does not.
void tst_MainViewController::longUnbreakableRunWrapsAnywhere_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second"); // the note switched to
    QTest::addColumn<int>("wrapFirst");
    QTest::addColumn<int>("wrapSecond");
    const int words = int(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const int anywhere = int(QTextOption::WrapAnywhere);
    const QString blob = QString(200000, u'x');
    const QString prose = QStringLiteral("ordinary words ").repeated(20000);
    QTest::newRow("pasted blob, then prose") << blob << prose << anywhere << words;
    QTest::newRow("prose, then a blob") << prose << blob << words << anywhere;
    QTest::newRow("a run of 999 is a word") << QString(999, u'y') << prose << words << words;
    // The long run is followed by ordinary prose: one such run is enough to change the mode for
    // the whole note.
    QTest::newRow("a run of 1000 is not")
        << QString(1000, u'y') + u' ' << prose << anywhere << words;
}

// Laid out at word boundaries, an unbreakable run of a megabyte takes over
// a minute to show; such a note wraps anywhere, every other keeps words whole.
void tst_MainViewController::longUnbreakableRunWrapsAnywhere()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, wrapFirst);
    QFETCH(int, wrapSecond);
    QVERIFY(defaults().setString("note", first));
    QVERIFY(defaults().setString("note-2", second));
    MainViewController *editor = present();
    QCOMPARE(int(editor->noteView()->wordWrapMode()), wrapFirst);
    QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton);
    // The mode is decided anew for each note loaded, in both directions, and must not linger from
    // the note before.
    QCOMPARE(int(editor->noteView()->wordWrapMode()), wrapSecond);
    QCOMPARE(editor->noteView()->noteText(), second);
    QTest::mouseClick(noteButton(editor, 1), Qt::LeftButton);
    // Wrapping is only a matter of display: the first note is stored without a break added.
    QCOMPARE(defaults().stringForKey("note"), first);
}

// What longLineIsHeldInPiecesAndComesBackWhole() does at the seam between the first two pieces of
// a line. A seam is a block boundary in the document that is no line break in the note.
enum class SeamEdit {
    None,
    TypeAtEnd,
    Backspace,
    Delete,
    RightThenType,
    Return,
    Paste,
    DeleteAcrossAndUndo,
    CopyAcross
};
// Lets the enum be used as a column type and fetched again with QFETCH.
Q_DECLARE_METATYPE(SeamEdit)

void tst_MainViewController::longLineIsHeldInPiecesAndComesBackWhole_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<SeamEdit>("edit");
    QTest::addColumn<QString>("expected"); // the note stored after the edit (or the copy)
    // 5000 characters without a space: three pieces, seams after 2000 and 4000.
    QString blob;
    // Letters in turn instead of one repeated, so that removing or adding a character in the wrong
    // place at a seam changes the text.
    for (int i = 0; i < 5000; ++i)
        blob += QChar(u'a' + i % 26);
    const QString head = QStringLiteral("first line\n");
    const QString note = head + blob + QStringLiteral("\nlast");
    // "first line" and its break are 11 characters, so the second piece starts at 2011 in the
    // note. In the document its position differs, because a seam takes up a position there.
    const int seam = int(head.size()) + 2000; // where the second piece starts in the note
    QTest::newRow("unedited") << note << SeamEdit::None << note;
    QTest::newRow("typed at the end") << note << SeamEdit::TypeAtEnd << note + u'!';
    QTest::newRow("backspace at a seam deletes the character before it")
        << note << SeamEdit::Backspace << QString(note).remove(seam - 1, 1);
    QTest::newRow("delete at a seam deletes the character after it")
        << note << SeamEdit::Delete << QString(note).remove(seam, 1);
    // The arrow must pass the seam and one letter, so "!" lands at 2012; stopping at the seam
    // would put it at 2011.
    QTest::newRow("right across a seam then typing")
        << note << SeamEdit::RightThenType << QString(note).insert(seam + 1, u'!');
    QTest::newRow("return inside a piece is a line break")
        << note << SeamEdit::Return << QString(note).insert(seam + 10, u'\n');
    // (A pasted CR LF becomes the note's own line break, as anywhere in a note.)
    QTest::newRow("pasted lines inside a piece keep their breaks")
        << note << SeamEdit::Paste << QString(note).insert(seam + 10, QStringLiteral("x\ny\nz"));
    QTest::newRow("deleted across a seam, then undone")
        << note << SeamEdit::DeleteAcrossAndUndo << note;
    // Four characters before the seam and six after it, ten in all, without a break between them.
    QTest::newRow("copied across a seam: no line break at it")
        << note << SeamEdit::CopyAcross << note.mid(seam - 4, 10);
    // The single "x" shifts the pairs by one, so that a cut after 2000 units would fall between
    // the two halves of a pair.
    QString pairs = QStringLiteral("x"); // a high surrogate where a piece would end
    for (int i = 0; i < 5000; ++i)
        pairs += QStringLiteral("\U0001F600");
    QTest::newRow("surrogate pairs are never cut") << pairs << SeamEdit::None << pairs;
    // One character as shown, too long for a piece: cut all the same.
    const QString marks = u'e' + QString(7000, QChar(0x301));
    QTest::newRow("a letter under thousands of marks") << marks << SeamEdit::None << marks;
}

// A long line is held as blocks of a few thousand characters (a keystroke
// in a 5 MB line otherwise lays all of it out again); what the user sees,
// stores and copies is the line as it is.
void tst_MainViewController::longLineIsHeldInPiecesAndComesBackWhole()
{
    QFETCH(QString, note);
    QFETCH(SeamEdit, edit);
    QFETCH(QString, expected);
    QVERIFY(defaults().setString("note", note));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    // The notes have at least four blocks: the one with the 5000-letter line has five, its first
    // line, three pieces and its last.
    QVERIFY(view->document()->blockCount() > 3); // held in pieces
    // Only the note that begins with "first line" has a block before the long line; the others
    // start with it. Block headBlocks + 1 is therefore the second piece in each case.
    const int headBlocks = note.startsWith(u'f') ? 1 : 0;
    const QTextBlock second = view->document()->findBlockByNumber(headBlocks + 1);
    // continuesLine() is what tells a seam from a line break: it is true for a block that carries
    // on the line of the block before.
    QVERIFY(view->continuesLine(second));
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        QVERIFY(!block.text().endsWith(QChar::highSurrogate(0x1F600)));
    // Places the caret by document position, in which each seam counts as one just as a line break
    // does.
    const auto putAt = [view](int position) {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(position);
        view->setTextCursor(cursor);
    };
    switch (edit) {
    case SeamEdit::None: break;
    case SeamEdit::TypeAtEnd:
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("!"));
        break;
    case SeamEdit::Backspace:
        // At the start of a block, Backspace would ordinarily join it to the one before. At a seam
        // that changes nothing in the note, so the letter before it has to go instead.
        putAt(second.position());
        QTest::keyClick(view, Qt::Key_Backspace);
        break;
    case SeamEdit::Delete:
        putAt(second.position() - 1); // the end of the first piece
        QTest::keyClick(view, Qt::Key_Delete);
        break;
    case SeamEdit::RightThenType:
        // The end of the first piece and the start of the second are one place in the note, though
        // they are two positions in the document.
        putAt(second.position() - 1);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClicks(view, QStringLiteral("!"));
        break;
    case SeamEdit::Return:
        putAt(second.position() + 10);
        QTest::keyClick(view, Qt::Key_Return);
        break;
    case SeamEdit::Paste:
        putAt(second.position() + 10);
        // One LF and one CR LF: both have to arrive as the note's own break, which is LF here.
        QGuiApplication::clipboard()->setText(QStringLiteral("x\ny\r\nz"));
        view->paste();
        break;
    case SeamEdit::DeleteAcrossAndUndo: {
        // Selects from four letters before the seam to five after it and deletes them; undo must
        // bring back the letters without leaving a break where the seam was.
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(second.position() - 5);
        cursor.setPosition(second.position() + 5, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        QTest::keyClick(view, Qt::Key_Delete);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    case SeamEdit::CopyAcross: {
        // The eleven positions selected are four letters, the seam and six letters, so the
        // clipboard must hold ten characters.
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(second.position() - 5);
        cursor.setPosition(second.position() + 6, QTextCursor::KeepAnchor); // 5 + seam + 5
        view->setTextCursor(cursor);
        view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // Leaves without closing the popover, as expected holds the copied text in this row and
        // not the note.
        return;
    }
    }
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), expected);
}

// Each kind of character appears twice, once stored before the editor opens and once pasted,
// because the text is cut into pieces on both ways in.
void tst_MainViewController::piecesNeverCutACharacterAsShown_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("cluster"); // one character as the user sees it
    QTest::addColumn<bool>("paste");      // pasted into an empty note, else stored before
    // Each prefix puts a plain cut of 2000 units inside the cluster.
    const struct
    {
        const char *name;
        // Makes the cut at 2000 fall inside a character. Three-unit characters need no prefix, as
        // 2000 leaves 2 when divided by 3. Two-unit ones need one unit (1999 is odd), and those of
        // four or eight need two (1998 leaves 2 and 6).
        QString prefix;
        QString cluster;
    } rows[] = {
        {"a letter with two marks", QString(), QStringLiteral("e\u0301\u0323")},
        {"a mark on a space", QStringLiteral("x"), QStringLiteral(" \u0301")},
        {"Arabic with a vowel mark", QStringLiteral("x"), QStringLiteral("\u0628\u064e")},
        {"Devanagari with a vowel sign", QStringLiteral("x"), QStringLiteral("\u0915\u093f")},
        {"Hangul jamo", QString(), QStringLiteral("\u1100\u1161\u11a8")},
        {"a variation selector", QStringLiteral("x"), QStringLiteral("\u2764\ufe0f")},
        {"a skin tone", QStringLiteral("xy"), QStringLiteral("\U0001F44B\U0001F3FD")},
        {"a flag", QStringLiteral("xy"), QStringLiteral("\U0001F1EF\U0001F1F5")},
        {"a ZWJ family", QStringLiteral("xy"),
         QStringLiteral("\U0001F468\u200d\U0001F469\u200d\U0001F467")},
    };
    for (const auto &row : rows) {
        QTest::addRow("%s, stored", row.name) << row.prefix << row.cluster << false;
        QTest::addRow("%s, pasted", row.name) << row.prefix << row.cluster << true;
    }
}

// A seam between pieces inside a character would show it as two (a mark on
// a dotted circle, two letters for a flag) with a caret between its halves.
void tst_MainViewController::piecesNeverCutACharacterAsShown()
{
    QFETCH(QString, prefix);
    QFETCH(QString, cluster);
    QFETCH(bool, paste);
    // 3000 repeats are at least 6000 units, enough for several seams.
    const QString note = prefix + cluster.repeated(3000);
    QVERIFY(defaults().setString("note", paste ? QString() : note));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    if (paste) {
        QGuiApplication::clipboard()->setText(note);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    }
    QVERIFY(view->document()->blockCount() >= 3); // held in pieces
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        // The prefix is in the first piece alone; it is taken off so that the rest can be compared
        // as whole characters in each piece.
        if (block == view->document()->begin()) {
            QVERIFY(text.startsWith(prefix));
            text.remove(0, prefix.size());
        } else {
            QVERIFY(view->continuesLine(block));
        }
        // A piece that cut a character would have a length that is not a multiple of it. The next
        // comparison also catches pieces of the right length that begin in the middle of one.
        QCOMPARE(text.size() % cluster.size(), 0);
        QCOMPARE(text, cluster.repeated(text.size() / cluster.size()));
    }
    // The pieces of a paste must go away and come back in a single step, and the text stored below
    // must be right after that too.
    if (paste) {
        view->undo();
        QCOMPARE(view->noteText(), QString());
        view->redo();
    }
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), note);
}

// from is a document position: 2000 is the end of the first piece and 2001 the start of the
// second. Both are the same place in the note, index 2000, so both must lead to the same result
// for a given key within one script.
void tst_MainViewController::arrowsCrossASeamAsAnyCharacter_data()
{
    QTest::addColumn<QString>("note"); // one line of letters, no space: a seam after 2000
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses"); // with Shift when more than one
    QTest::addColumn<int>("from"); // where the caret starts in the document (2001: the next piece)
    QTest::addColumn<QString>("expected"); // the note after the keys and "!"
    // 26 letters 200 times make 5200; the 22 Hebrew letters 250 times make 5500. Both are long
    // enough for a seam after 2000 with more text behind it.
    const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(200);
    // In a right-to-left line Left goes on in the text, as in any line of it.
    const QString hebrew = QStringLiteral("אבגדהוזחטיכלמנסעפצקרשת").repeated(250);
    const QString mixed = hebrew.left(2000) + latin; // the second piece begins with Latin
    const int left = Qt::Key_Left;
    const int right = Qt::Key_Right;
    // Takes the note by value and returns the copy with "!" in it, which marks where the caret
    // must have ended.
    const auto at = [](QString note, int index) {
        return note.insert(index, u'!');
    };
    // One letter back from index 2000 is 1999; one forward is 2001. An arrow that stopped at the
    // seam would leave the "!" at 2000.
    QTest::newRow("Latin, Left from a piece's end")
        << latin << left << 1 << 2000 << at(latin, 1999);
    QTest::newRow("Latin, Right from a piece's end")
        << latin << right << 1 << 2000 << at(latin, 2001);
    QTest::newRow("Latin, Left from a piece's start")
        << latin << left << 1 << 2001 << at(latin, 1999);
    QTest::newRow("Latin, Right from a piece's start")
        << latin << right << 1 << 2001 << at(latin, 2001);
    QTest::newRow("Hebrew, Left from a piece's end")
        << hebrew << left << 1 << 2000 << at(hebrew, 2001);
    QTest::newRow("Hebrew, Right from a piece's end")
        << hebrew << right << 1 << 2000 << at(hebrew, 1999);
    QTest::newRow("Hebrew, Left from a piece's start")
        << hebrew << left << 1 << 2001 << at(hebrew, 2001);
    QTest::newRow("Hebrew, Right from a piece's start")
        << hebrew << right << 1 << 2001 << at(hebrew, 1999);
    // The line begins with Hebrew and so runs from right to left as a whole. Left from the end of
    // the Hebrew goes on in the text, although the next piece begins with Latin letters.
    QTest::newRow("Hebrew then Latin, Left from a piece's end")
        << mixed << left << 1 << 2000 << at(mixed, 2001);
    // From the start of the Latin piece, the same key goes back in the text instead, to 1999.
    QTest::newRow("Hebrew then Latin, Left from a piece's start")
        << mixed << left << 1 << 2001 << at(mixed, 1999);
    // The second Shift+Right extends a selection: a letter each, the seam none.
    QTest::newRow("Latin, Shift+Right twice over a seam")
        << latin << right << 2 << 1999 << QString(latin).replace(1999, 2, u'!');
    QTest::newRow("Hebrew, Shift+Left twice over a seam")
        << hebrew << left << 2 << 1999 << QString(hebrew).replace(1999, 2, u'!');
}

// Between two pieces of a line there is no character: an arrow key moves
// over a seam by one character, in either direction of writing.
void tst_MainViewController::arrowsCrossASeamAsAnyCharacter()
{
    QFETCH(QString, note);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, from);
    QFETCH(QString, expected);
    QVERIFY(defaults().setString("note", note));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    const QTextBlock second = view->document()->findBlockByNumber(1);
    QVERIFY(view->continuesLine(second));
    // Confirms the positions the table is built on: 2000 letters, then one position for the seam.
    QCOMPARE(second.position(), 2001); // the seam, then the second piece
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(from);
    view->setTextCursor(cursor);
    // More than one press means that Shift is held, so the steps add up to a selection.
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(view, Qt::Key(key), presses > 1 ? Qt::ShiftModifier : Qt::NoModifier);
    // Typing shows where the caret is in the note, or what is selected, without asking for
    // document positions.
    QTest::keyClicks(view, QStringLiteral("!"));
    QCOMPARE(view->noteText(), expected);
}

// The words are four letters and a space, so the fourth begins at 15 and the fifth at 20. From 17,
// Ctrl+Right goes back to 15 and Ctrl+Left on to 20, the reverse of a left-to-right line.
void tst_MainViewController::wordArrowsGoTheWayTheLineIsWritten_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("expected"); // the line's first 25 characters after the key and "!"
    // From inside the fourth word: Ctrl+Right to its start, Ctrl+Left to the next word's.
    QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << false
                                << QStringLiteral("אבגד הוזח טיכל !אבגד הוזח ");
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << false
                               << QStringLiteral("אבגד הוזח טיכל אבגד !הוזח ");
    // The selection from 17 back to 15 covers two letters, and typing "!" puts it in their place.
    QTest::newRow("Ctrl+Shift+Right")
        << int(Qt::Key_Right) << true << QStringLiteral("אבגד הוזח טיכל !גד הוזח טי");
}

// In a long right-to-left line, held in pieces, Ctrl+Left and Ctrl+Right go
// the way they go in any other line of it.
void tst_MainViewController::wordArrowsGoTheWayTheLineIsWritten()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QString, expected);
    // 15 characters 400 times make one line of 6000, long enough to be held in pieces.
    QVERIFY(defaults().setString("note", QStringLiteral("אבגד הוזח טיכל ").repeated(400)));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    QVERIFY(view->continuesLine(view->document()->findBlockByNumber(1))); // in pieces
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(17); // between "אב" and "גד"
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key(key),
                    shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    QTest::keyClicks(view, QStringLiteral("!"));
    QCOMPARE(view->noteText().left(26), expected);
}

// The word commands that wordMovesDoNotSeeThePieces() tries; DeleteEnd is Ctrl+Delete and
// DeleteStart is Ctrl+Backspace.
enum class WordKey { Right, Left, SelectRight, DeleteEnd, DeleteStart, DoubleClick };
Q_DECLARE_METATYPE(WordKey)

void tst_MainViewController::wordMovesDoNotSeeThePieces_data()
{
    QTest::addColumn<WordKey>("key");
    QTest::addColumn<QString>("from");     // the cursor starts where this text starts
    QTest::addColumn<QString>("expected"); // the note after the key and typing "!"
    // A 4500-letter word: cut into pieces after 2000 and 4000 characters.
    QString word;
    // The same 4500 letters are built again in the test itself, so both loops have to stay alike.
    for (int i = 0; i < 4500; ++i)
        word += QChar(u'a' + i % 26);
    const QString head = QStringLiteral("start ");
    const QString tail = QStringLiteral(" next, word");
    // Ctrl+Right goes past the word and the space after it, so the "!" comes right before "next".
    // Stopping at a seam would leave it inside the word.
    QTest::newRow("Ctrl+Right over the whole word")
        << WordKey::Right << word.left(10) << head + word + QStringLiteral(" !next, word");
    QTest::newRow("Ctrl+Right from the end of a piece")
        << WordKey::Right << word.mid(2000, 10) << head + word + QStringLiteral(" !next, word");
    // Going back from "next", the caret must pass both seams in one step and stop after "start ".
    QTest::newRow("Ctrl+Left back to the word's start")
        << WordKey::Left << QStringLiteral("next") << head + u'!' + word + tail;
    // The selection takes the space after the word with it, so replacing it leaves "start !next"
    // without a space.
    QTest::newRow("Ctrl+Shift+Right selects the word and its space")
        << WordKey::SelectRight << word.left(10) << QStringLiteral("start !next, word");
    QTest::newRow("Ctrl+Delete deletes the whole word")
        << WordKey::DeleteEnd << word.left(10) << QStringLiteral("start !next, word");
    QTest::newRow("Ctrl+Backspace deletes the whole word")
        << WordKey::DeleteStart << QStringLiteral("next") << QStringLiteral("start !next, word");
    // A double click selects the word without the space after it, which is why a space remains
    // after the "!" here.
    QTest::newRow("a double click in the second piece selects the whole word")
        << WordKey::DoubleClick << word.mid(2100, 10) << QStringLiteral("start ! next, word");
}

// In a line held in pieces, Ctrl+arrows, Ctrl+Backspace/Delete and a double
// click treat a word cut by a seam as the one word it is.
void tst_MainViewController::wordMovesDoNotSeeThePieces()
{
    QFETCH(WordKey, key);
    QFETCH(QString, from);
    QFETCH(QString, expected);
    QString word;
    for (int i = 0; i < 4500; ++i)
        word += QChar(u'a' + i % 26);
    QVERIFY(defaults().setString("note",
                                 QStringLiteral("start ") + word + QStringLiteral(" next, word")));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    // One line of 4517 characters, "start " and " next, word" included, in three pieces.
    QCOMPARE(view->document()->blockCount(), 3);
    QTextCursor cursor = view->document()->find(from);
    // find() returns a null cursor when there is no match; the position taken from it would mean
    // nothing.
    QVERIFY(!cursor.isNull());
    // Ctrl+Right "from the end of a piece": where that text starts is the next piece.
    const bool atSeam =
        view->continuesLine(cursor.block()) && cursor.selectionStart() == cursor.block().position();
    cursor.setPosition(atSeam ? cursor.selectionStart() - 1 : cursor.selectionStart());
    view->setTextCursor(cursor);
    switch (key) {
    case WordKey::Right: QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier); break;
    case WordKey::Left: QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier); break;
    case WordKey::SelectRight:
        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case WordKey::DeleteEnd: QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier); break;
    case WordKey::DeleteStart: QTest::keyClick(view, Qt::Key_Backspace, Qt::ControlModifier); break;
    case WordKey::DoubleClick:
        // A click needs a point inside the viewport, so the place is scrolled into view first. The
        // two pixels added move the click off the caret's edge and onto the letter after it.
        view->ensureCursorVisible();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->cursorRect(cursor).center() + QPoint(2, 0));
        break;
    }
    // Replaces what the key or the double click has selected, or marks the place the caret went
    // to.
    QTest::keyClicks(view, QStringLiteral("!"));
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), expected);
}

// The first row has an edit to keep; the second has line breaks and a U+2029 that an edited
// document would not give back unchanged, so the reload must use the text as it was loaded.
void tst_MainViewController::resizedLongNoteIsPutInAgainUnchanged_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("typeFirst");
    QTest::addColumn<QString>("expected");
    const QString lines = QStringLiteral("a line of a long note\n").repeated(6000);
    // The caret is at the end after loading, so the character typed comes last.
    QTest::newRow("edited") << lines << true << lines + u'!';
    // Unedited, a note the document cannot hold comes back from its loaded copy.
    const QString odd =
        QStringLiteral("a line\r\n").repeated(6000) + QChar(QChar::ParagraphSeparator) + u'z';
    QTest::newRow("unedited, CR LF and U+2029") << odd << false << odd;
}

// A window resized with a note of thousands of lines: once the drag has
// settled the note is put in again (Qt's relayout leaves a layout on every
// line); text, cursor and scroll position are as they were.
void tst_MainViewController::resizedLongNoteIsPutInAgainUnchanged()
{
    // Widens the window, waits until the note has been put in again and compares text, caret,
    // number of blocks and what is then saved.
    QFETCH(QString, note);
    QFETCH(bool, typeFirst);
    QFETCH(QString, expected);
    QVERIFY(defaults().setString("note", note));
    MainViewController *editor = present(true);
    NoteView *view = editor->noteView();
    if (typeFirst)
        QTest::keyClicks(view, QStringLiteral("!"));
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(1234);
    view->setTextCursor(cursor);
    const QTextDocument *before = view->document();
    // The number of the last block, kept to show that the note is held in as many blocks
    // afterwards.
    const int firstBlock = before->lastBlock().blockNumber();
    m_window->resize(m_window->width() + 120, m_window->height());
    // Putting the note in again empties the undo history, which is the sign to wait for when
    // something was typed. Without typing there was no history, so the condition holds at once and
    // the wait below does the work.
    QTRY_VERIFY_WITH_TIMEOUT(!view->document()->isUndoAvailable() || !typeFirst, 3000);
    QTest::qWait(600); // the reload waits for the resizes to settle
    QCOMPARE(view->noteText(), expected);
    QCOMPARE(view->textCursor().position(), 1234);
    QCOMPARE(view->document()->lastBlock().blockNumber(), firstBlock);
    // Saves explicitly, so the check does not depend on closing the window.
    QVERIFY(editor->saveText());
    QCOMPARE(defaults().stringForKey("note"), expected);
}

// Put in again after a resize, an edited long line may be cut into other
// pieces than before: the caret stays at its place in the text.
void tst_MainViewController::resizeKeepsTheCaretWhereItWasInTheText()
{
    QString line;
    for (int i = 0; i < 5000; ++i)
        line += QChar(u'a' + i % 26);
    const QString lines = QStringLiteral("a line\n").repeated(6000);
    QVERIFY(defaults().setString("note", line + u'\n' + lines));
    MainViewController *editor = present(true);
    NoteView *view = editor->noteView();
    // 5000 letters, two seams and one line break put the first "a line" at 5003.
    QCOMPARE(view->document()->findBlockByNumber(3).position(), 5003); // three pieces, then a line
    QTextCursor cursor = view->textCursor();
    // Selects 1500 letters within the first piece. Deleting them leaves 3500 in three uneven
    // pieces until the note is put in again.
    cursor.setPosition(100);
    cursor.setPosition(1600, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key_Delete); // the line is 3500 long: two pieces when put in again
    // Still with two seams, the first "a line" is at 3500 + 2 + 1 = 3503, and ten lines of seven
    // characters further is 70 more. With two pieces there is one seam fewer and the same line
    // starts one position earlier.
    cursor.setPosition(3503 + 70);         // the eleventh "a line"
    view->setTextCursor(cursor);
    m_window->resize(m_window->width() + 120, m_window->height());
    QTRY_VERIFY_WITH_TIMEOUT(!view->document()->isUndoAvailable(), 3000); // put in again
    QTest::keyClicks(view, QStringLiteral("!"));
    const QString expected =
        QString(line).remove(100, 1500) + u'\n' + QString(lines).insert(70, u'!');
    // Section 0 is the long line, so section 11 is the eleventh "a line". Keeping the old document
    // position would put the "!" after its first letter.
    QCOMPARE(view->noteText().section(u'\n', 11, 11), QStringLiteral("!a line"));
    QCOMPARE(view->noteText(), expected);
}

// The scroll bar is what changes the width: a long note needs one and a short note does not, and a
// switch can go from one to the other.
void tst_MainViewController::noteGoesInAtItsFinalWidth_data()
{
    QTest::addColumn<bool>("isWindow");
    QTest::addColumn<int>("firstLines");
    QTest::addColumn<int>("switchToLines"); // 0: no switch
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("popover, long note") << false << 3000 << 0 << true;
    QTest::newRow("popover, short note") << false << 3 << 0 << false;
    QTest::newRow("window, long note") << true << 3000 << 0 << true;
    QTest::newRow("switch from short to long") << false << 3 << 3000 << true;
}

// A change of the text width after the text is in lays out every line again
// (and keeps a layout for each): the width is final when the text goes in.
void tst_MainViewController::noteGoesInAtItsFinalWidth()
{
    QFETCH(bool, isWindow);
    QFETCH(int, firstLines);
    QFETCH(int, switchToLines);
    QFETCH(bool, scrollBar);
    const QString line = QStringLiteral("a line of the note\n");
    QVERIFY(defaults().setString("note", line.repeated(firstLines)));
    QVERIFY(defaults().setString("note-2", line.repeated(switchToLines)));

    // present() is not used here, since the signal has to be connected before the editor is shown
    // and loads its note.
    auto owned = MainViewController::makeController(context());
    MainViewController *editor = owned.get();
    NoteView *view = editor->noteView();
    // The plain text layout wraps at the viewport's width.
    int widthAtInsert = -1;
    // Changes that add at most one character are left out, so clearing the document does not
    // count. With a switch, the second note's insertion is the last to set the width, and that is
    // the one wanted.
    connect(view->document(), &QTextDocument::contentsChange, this, [&](int, int, int added) {
        if (added > 1)
            widthAtInsert = view->viewport()->width();
    });
    editor->setIsWindow(isWindow);
    if (isWindow) {
        m_window = std::move(owned);
        m_window->resize(400, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    } else {
        m_popover->setContentWidget(owned.release());
        m_popover->setContentSize(QSize(400, 300));
        m_popover->showRelativeToRect(QRect(600, 0, 22, 22));
        QVERIFY(QTest::qWaitForWindowExposed(m_popover.get()));
    }
    if (switchToLines > 0)
        QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton);
    QCoreApplication::processEvents();

    QVERIFY(widthAtInsert > 0);
    // Equal widths mean that room for the scroll bar was made, or left out, before the text went
    // in.
    QCOMPARE(view->viewport()->width(), widthAtInsert);
    QCOMPARE(view->verticalScrollBar()->isVisible(), scrollBar);
    // Shows that the right note is in, the second one when there was a switch.
    QCOMPARE(view->toPlainText().size(),
             line.size() * (switchToLines ? switchToLines : firstLines));
}

// Text added from outside goes on a line of its own: a break is put in between unless the note is
// empty or already ends with one.
void tst_MainViewController::appendedTextIsOneUndoStepOnALineOfItsOwn_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("typed"); // by the user just before the append
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // stored after the append
    QTest::newRow("after a line break") << "one"
                                        << ""
                                        << "two"
                                        << "one\ntwo";
    QTest::newRow("note ends with one") << "one\n"
                                        << ""
                                        << "two\n"
                                        << "one\ntwo\n";
    QTest::newRow("empty note") << ""
                                << ""
                                << "two"
                                << "two";
    QTest::newRow("right after typing at the end") << "one"
                                                   << "!"
                                                   << "two"
                                                   << "one!\ntwo";
    // The added text has an LF and a lone CR; both take the form of the breaks the note already
    // uses, CR LF.
    QTest::newRow("lines in the note's own breaks") << "a\r\nb"
                                                    << ""
                                                    << "x\ny\rz"
                                                    << "a\r\nb\r\nx\r\ny\r\nz";
    // Adding nothing succeeds and changes nothing, not even by a line break.
    QTest::newRow("nothing to add") << "one"
                                    << ""
                                    << ""
                                    << "one";
}

// An append from a script is one edit of its own: one undo takes it back
// and leaves what the user typed before it.
void tst_MainViewController::appendedTextIsOneUndoStepOnALineOfItsOwn()
{
    QFETCH(QString, note);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QVERIFY(defaults().setString("note", note));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    // An empty string sends no keys, so in most rows the note is as loaded when the text is added.
    QTest::keyClicks(view, typed);
    QString error;
    QVERIFY(editor->appendText(text, &error));
    QCOMPARE(view->noteText(), expected);
    if (!text.isEmpty()) {
        // Kept for recovery at once, not a second later.
        RecoveryStore nextRun(m_recovery->folder());
        QCOMPARE(nextRun.load(), QList<qint64>{1});
        // The full text is kept here, unlike after typing, where pausedTypingIsKeptUntilStored()
        // finds edits.
        QCOMPARE(nextRun.pendingText(1), expected);
    }
    view->undo();
    // One undo takes back the added text with its line break, and what was typed just before it
    // stays. With nothing added, the note was not changed at all.
    QCOMPARE(view->noteText(), text.isEmpty() ? note : note + typed);
    view->redo();
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), expected);
}

// The user types on while the text comes in: their cursor (and selection)
// stay where they were, so the next key goes where they meant it to.
void tst_MainViewController::appendKeepsTheUsersCursorAndTyping()
{
    QVERIFY(defaults().setString("note", QStringLiteral("line one\nline two")));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    // Typed at the end, right where the added text will go in, which is where a caret is most
    // easily carried along.
    QTest::keyClicks(view, QStringLiteral(" and"));
    QString error;
    QVERIFY(editor->appendText(QStringLiteral("from a script"), &error));
    // Must join "and" on the second line. If the caret had moved with the addition, these letters
    // would come after "from a script".
    QTest::keyClicks(view, QStringLiteral(" more"));
    QCOMPARE(view->noteText(), QStringLiteral("line one\nline two and more\nfrom a script"));
    // A selection in the middle stays selected, over the same text.
    QTextCursor cursor = view->textCursor();
    // Selects "line", the first four characters, far from the place where text is added.
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    QVERIFY(editor->appendText(QStringLiteral("again"), &error));
    QCOMPARE(view->textCursor().selectedText(), QStringLiteral("line"));
    // Each append and each run of typing is a step of its own, in order.
    const QStringList steps = {QStringLiteral("line one\nline two and more\nfrom a script"),
                               QStringLiteral("line one\nline two and\nfrom a script"),
                               QStringLiteral("line one\nline two and"),
                               QStringLiteral("line one\nline two")};
    // The first undo takes back "again", then come " more", "from a script" and " and". Typing
    // before and after an addition must not merge into one step, or a state in this list would be
    // skipped.
    for (const QString &step : steps) {
        view->undo();
        QCOMPARE(view->noteText(), step);
    }
}

// Text added from outside is cut into pieces the same way as a note that is loaded, and the seams
// must not get into the store.
void tst_MainViewController::appendedLongLineIsHeldInPieces()
{
    QVERIFY(defaults().setString("note", QStringLiteral("short")));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    QString blob;
    for (int i = 0; i < 5000; ++i)
        blob += QChar(u'a' + i % 26);
    QString error;
    QVERIFY(editor->appendText(blob + QStringLiteral("\nend"), &error));
    QVERIFY(view->document()->blockCount() >= 5); // short, three pieces, end
    // Block 0 is "short" and block 1 the first piece, so block 2 is the first one that carries on
    // a line.
    QVERIFY(view->continuesLine(view->document()->findBlockByNumber(2)));
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"),
             QStringLiteral("short\n") + blob + QStringLiteral("\nend"));
}

void tst_MainViewController::pastedLongLineIsHeldInPieces_data()
{
    QTest::addColumn<bool>("drop"); // dropped onto the text, else pasted with Ctrl+V
    QTest::newRow("pasted") << false;
    QTest::newRow("dropped") << true;
}

// A pasted or dropped blob goes in as a note holding it is shown: a 20 MB
// line pasted as one block took the program 14 s to lay out, and as long
// again at each keystroke.
void tst_MainViewController::pastedLongLineIsHeldInPieces()
{
    QFETCH(bool, drop);
    QVERIFY(defaults().setString("note", QStringLiteral("short\nlast")));
    MainViewController *editor = present();
    NoteView *view = editor->noteView();
    QTextCursor cursor = view->textCursor();
    // Both ways in are meant for the end of "short": the paste goes to the caret, and the drop is
    // aimed at the caret's rectangle.
    cursor.setPosition(5); // after "short"
    view->setTextCursor(cursor);
    QString blob;
    for (int i = 0; i < 5000; ++i)
        blob += QChar(u'a' + i % 26);
    // The pasted text starts in the middle of a line and ends in front of a break, so "A" must
    // join "short" and "B" must stand before "last". Its CR LF breaks turn into the note's LF.
    const QString pasted = QStringLiteral("A\r\n") + blob + QStringLiteral("\r\nB");
    if (drop) {
        QMimeData data;
        data.setText(pasted);
        const QPoint at = view->cursorRect().center();
        // A drop is accepted only after the drag has entered, so both events are sent, to the
        // viewport as for a real drag.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &event);
    } else {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    }
    // "shortA", the line in three pieces, "B", "last".
    QCOMPARE(view->document()->blockCount(), 6);
    // Block 0 is "shortA" and block 1 the first piece; block 2 must carry on its line.
    QVERIFY(view->continuesLine(view->document()->findBlockByNumber(2)));
    const QString expected = QStringLiteral("shortA\n") + blob + QStringLiteral("\nB\nlast");
    QCOMPARE(view->noteText(), expected);
    // The whole insertion, seams included, is one step to undo.
    view->undo();
    QCOMPARE(view->noteText(), QStringLiteral("short\nlast"));
    view->redo();
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note"), expected);
}

// Three editors share m_liveScroll: one in the popover, one in a window and one that is never
// shown. A scroll by the user in the first must print a line for each of the two that are loaded.
void tst_MainViewController::liveScrollPrintsOneLinePerLoadedEditor()
{
    // 400 lines make the note far taller than the view, so there is something to scroll.
    QVERIFY(defaults().setString("note", QString(QStringLiteral("line\n")).repeated(400)));
    MainViewController *first = present();
    present(true); // a second loaded editor, in a window
    auto unloaded = MainViewController::makeController(context());
    Q_UNUSED(unloaded)

    StdoutCapture out;
    // setValue() moves the bar without an action of the user's; triggerAction() below acts as a
    // click that scrolls by a page.
    first->noteView()->verticalScrollBar()->setValue(5); // the program scrolling: no line
    QCOMPARE(out.lines().size(), 0);
    first->noteView()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const QStringList lines = out.lines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].contains(QStringLiteral("NoteView")));
    // Both lines are the same: each loaded editor reports the scroll of the same view.
    QCOMPARE(lines[0], lines[1]);
}

// Follows typing from the screen to the recovery folder and then to the store: no file while keys
// come, a file after a pause, and none once the note is stored.
void tst_MainViewController::pausedTypingIsKeptUntilStored()
{
    MainViewController *editor = present();
    const QString file = m_recovery->fileFor(1);
    QTest::keyClicks(editor->noteView(), QStringLiteral(" typed"));
    QVERIFY(!QFile::exists(file)); // not while typing goes on
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 3000);
    // A fresh store on the same folder reads the file as the next start of the program would.
    RecoveryStore nextRun(m_recovery->folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    // Kept as the edits it made, replayed over the stored note it was typed over.
    QCOMPARE(nextRun.pendingText(1), std::nullopt);
    QCOMPARE(nextRun.recoveredText(1, m_store->notepad->noteText(1)),
             editor->noteView()->toPlainText());
    struct stat info
    {
    };
    ::stat(QFile::encodeName(file).constData(), &info);
    // Notes are private, so the file may be read and written by its owner alone.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QVERIFY(!m_store->defaults->contains("note")); // the store is written only at the two moments
    // The close puts the note in the store, after which the recovery file has to go; left behind,
    // it would be offered again at the next start.
    m_popover->performClose(nullptr);
    QVERIFY(!QFile::exists(file)); // stored: no longer needed
    QCOMPARE(m_store->defaults->stringForKey("note"),
             NoteTexts::defaultTextForKey(QStringLiteral("note")) + QStringLiteral(" typed"));
}

// Acts as the start after a crash: recovery files are written for two notes, then a new store
// reads them before the editor opens.
void tst_MainViewController::recoveredTypingIsShownAndStoredOnClose()
{
    QVERIFY(m_store->notepad->saveNoteText(2, QStringLiteral("stored")));
    // The last argument is the stored text the typing was done over. It still matches the store,
    // so the recovered text can simply take its place.
    QVERIFY(m_recovery->write(2, QStringLiteral("stored and typed before the crash"),
                              QStringLiteral("stored")));
    QVERIFY(m_recovery->write(3, QStringLiteral("three"),
                              NoteTexts::defaultTextForKey(QStringLiteral("note-3"))));
    // A new object on the same folder has nothing in memory, so what load() finds must come from
    // the files.
    m_recovery = std::make_unique<RecoveryStore>(m_recovery->folder()); // the next run
    QCOMPARE(m_recovery->load().size(), 2);
    QVERIFY(m_store->defaults->setInteger("current-note", 2));
    MainViewController *editor = present();
    QCOMPARE(editor->noteView()->toPlainText(),
             QStringLiteral("stored and typed before the crash"));
    // Showing the recovered text does not store it; the store still has the old text until the
    // note is left.
    QCOMPARE(m_store->defaults->stringForKey("note-2"), QStringLiteral("stored"));
    QTest::mouseClick(noteButton(editor, 3), Qt::LeftButton); // leaves note 2: stores it
    QCOMPARE(m_store->defaults->stringForKey("note-2"),
             QStringLiteral("stored and typed before the crash"));
    QVERIFY(!QFile::exists(m_recovery->fileFor(2)));
    // Note 3 was never stored, only recovered, and is shown in its recovered form when it is
    // switched to.
    QCOMPARE(editor->noteView()->toPlainText(), QStringLiteral("three"));
}

void tst_MainViewController::typingThatNeverPausesIsKeptToo()
{
    MainViewController *editor = present();
    const QString file = m_recovery->fileFor(1);
    QElapsedTimer typing;
    typing.start();
    // Presses a key every 150 ms until the file appears or three seconds are over. If each key put
    // the writing off again, the file would not come while this goes on.
    while (!QFile::exists(file) && typing.elapsed() < 3000) {
        QTest::keyClick(editor->noteView(), Qt::Key_A);
        QTest::qWait(150); // shorter than any pause the recovery waits for
    }
    QVERIFY2(QFile::exists(file), "nothing kept after 3 s of steady typing");
    // Tighter than the limit of the loop, so a file that comes only at its very end fails as well.
    QVERIFY(typing.elapsed() < 2500); // about a second, with room for a loaded machine
}

// A save that fails must lose nothing: the switch is not made, the text stays on screen and in the
// recovery store, and a label says why. A second click after the cause is gone must then work as
// usual.
void tst_MainViewController::refusedSaveIsSaidAboveTheKeptText()
{
    MainViewController *editor = present();
    QVERIFY(control<QLabel>(editor, "problemLabel")->isHidden());
    // 80 bytes 1024 times make 81920, more than the limit of 65536 set below.
    const QString typed = (QString(79, u'y') + u'\n').repeated(1024); // past the limit below
    editor->noteView()->setPlainText(typed);
    // The limit holds for the whole process, so it is in force for the click alone and lifted
    // before anything is checked.
    limitFileSize(64 * 1024);
    QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton);
    limitFileSize(RLIM_INFINITY);
    QVERIFY(control<QLabel>(editor, "problemLabel")->isVisible());
    QVERIFY(control<QLabel>(editor, "problemLabel")->text().contains(u"Not saved"));
    // The tool tip names the file, so the user can see which store could not be written.
    QVERIFY(control<QLabel>(editor, "problemLabel")->toolTip().contains(m_store->path()));
    // Heard with the note, where a screen reader is.
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(editor->noteView());
    QCOMPARE(heard->text(QAccessible::Description),
             QStringLiteral("Not saved: Scrivlet cannot write its store. Your text stays here."));
    QCOMPARE(editor->currentNote(), 1); // stays with the text that is not stored
    QCOMPARE(editor->noteView()->toPlainText(), typed);
    QCOMPARE(m_recovery->pendingText(1), typed);

    QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton); // the store takes it now
    QVERIFY(control<QLabel>(editor, "problemLabel")->isHidden());
    // The description for screen readers goes away together with the label, or it would still be
    // read out with the next note.
    QCOMPARE(heard->text(QAccessible::Description), QString());
    QCOMPARE(editor->currentNote(), 2);
    QCOMPARE(m_store->defaults->stringForKey("note"), typed);
}

void tst_MainViewController::bytesThatAreNotTextAreSaidBeforeAnEdit()
{
    // The notepad was made from the defaults, so it goes first. Both have to be closed, because
    // the row is written below through a connection of the test's own.
    m_store->notepad.reset();
    m_store->defaults.reset();
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_store->path()).constData(), &db), SQLITE_OK);
    // The three bytes are "a", 0xff and "b". 0xff cannot occur in UTF-8, and the cast stores the
    // bytes as text without a check.
    QCOMPARE(sqlite3_exec(db,
                          "INSERT INTO defaults VALUES('note', 'text', CAST(x'61ff62' AS TEXT))",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    m_store->reopen();
    MainViewController *editor = present();
    // The byte that cannot be decoded shows as U+FFFD, with its neighbours intact.
    QCOMPARE(editor->noteView()->toPlainText(), QStringLiteral("a\uFFFDb"));
    QVERIFY(control<QLabel>(editor, QStringLiteral("problemLabel"))->isVisible());
    QVERIFY(control<QLabel>(editor, QStringLiteral("problemLabel"))->text().contains(u"not text"));
    // Until this key the stored bytes are untouched; the label warns beforehand, since saving an
    // edit replaces them with the text on screen.
    QTest::keyClick(editor->noteView(), Qt::Key_C);
    QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton); // stored as the text on screen
    QTest::mouseClick(noteButton(editor, 1), Qt::LeftButton);
    QCOMPARE(m_store->defaults->stringForKey("note"), QStringLiteral("a\uFFFDbc"));
    // The note read back is now proper text, so the warning must not come up again.
    QVERIFY(control<QLabel>(editor, QStringLiteral("problemLabel"))->isHidden());
}

// The stored note changes under the editor while it has typing of its own. The first attempt to
// leave must not overwrite either text: it puts both on screen, and the second attempt stores
// them.
void tst_MainViewController::typingOverANoteThatArrivedGoesBelowIt()
{
    QVERIFY(m_store->notepad->saveNoteText(1, QStringLiteral("old")));
    MainViewController *editor = present();
    QTest::keyClicks(editor->noteView(), QStringLiteral(", typed"));
    // A sync tool delivers a copy of the store with another text of the note.
    const QString arriving = m_store->dir.filePath(QStringLiteral("arriving.sqlite"));
    // The temporary object is gone at the end of the statement, so the file is closed before it is
    // moved.
    QVERIFY(UserDefaults(arriving).setString("note", QStringLiteral("arrived")));
    // rename() puts the new file in place of the store in one step, so an open connection still
    // refers to the file that was there before.
    QCOMPARE(::rename(QFile::encodeName(arriving).constData(),
                      QFile::encodeName(m_store->path()).constData()),
             0);
    QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton);
    QCOMPARE(editor->currentNote(), 1); // the user sees what happened first
    const QString merged = editor->noteView()->toPlainText();
    // The text that arrived comes first, then a marker line, then the whole text that was on
    // screen, "old" included.
    QVERIFY2(merged.startsWith(u"arrived\n\n--- Recovered typing"), qPrintable(merged));
    QVERIFY2(merged.endsWith(u"---\nold, typed"), qPrintable(merged));
    // Showing the merged text has not stored it yet: the note that arrived is still as it was
    // delivered.
    QCOMPARE(m_store->defaults->stringForKey("note"), QStringLiteral("arrived"));

    QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton);
    QCOMPARE(editor->currentNote(), 2);
    QCOMPARE(m_store->defaults->stringForKey("note"), merged);
    // With both texts in the store there is nothing left to recover.
    QVERIFY(!QFile::exists(m_recovery->fileFor(1)));
}

void tst_MainViewController::storeInMemoryIsSaidAboveTheText()
{
    QTemporaryDir dir;
    // A regular file where the store's folder should be: nothing can be made below it, not even by
    // root, so the defaults can be held only in memory.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Lets go of the notepad before the defaults it works on are replaced by others.
    m_store->notepad.reset();
    m_store->defaults =
        std::make_unique<UserDefaults>(blocker.fileName() + QStringLiteral("/defaults.sqlite"));
    m_store->notepad = std::make_unique<Notepad>(*m_store->defaults);
    MainViewController *editor = present();
    QVERIFY(control<QLabel>(editor, "problemLabel")->isVisible());
    QVERIFY(control<QLabel>(editor, "problemLabel")->text().contains(u"memory only"));
    // Stored in memory is not stored: the recovery file keeps it past this run.
    QTest::keyClicks(editor->noteView(), QStringLiteral(" typed"));
    QTest::mouseClick(noteButton(editor, 2), Qt::LeftButton);
    // The switch is made, unlike after a refused save, because the memory store has taken the
    // note.
    QCOMPARE(editor->currentNote(), 2);
    // The recovery file is there although the note counts as stored, as it is the only copy on
    // disk.
    QFile kept(m_recovery->fileFor(1));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(kept.readAll()).contains(u" typed"));
}

// A store that is there but cannot be read (here a link, which is not
// followed) must not pass its default texts off as the notes: the user types
// into a scratch, and the next run shows it below the real note.
void tst_MainViewController::unreadableNotesAreNeverShownAsDefaults()
{
    // The path is kept before the store is opened through the link, so the real file can be read
    // directly at the end.
    const QString real = m_store->path();
    QVERIFY(m_store->notepad->saveNoteText(1, QStringLiteral("the real note")));
    QVERIFY(m_store->reopenThroughLink());

    MainViewController *editor = present();
    // An empty page and not the default text: the user would take that for the note, and storing
    // it could replace the real one.
    QCOMPARE(editor->noteView()->toPlainText(), QString());
    QVERIFY(control<QLabel>(editor, "problemLabel")->isVisible());
    QVERIFY(
        control<QLabel>(editor, "problemLabel")->text().startsWith(u"Your notes cannot be read: "));
    QTest::keyClicks(editor->noteView(), QStringLiteral("scratch"));
    // Closing cannot store the scratch, so it has to end up in the recovery folder.
    m_popover->performClose(nullptr);

    UserDefaults readable(real);
    Notepad notepad(readable);
    QCOMPARE(readable.stringForKey("note"), QStringLiteral("the real note"));
    RecoveryStore nextRun(m_recovery->folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    // The scratch was not typed over the real note, so the two are joined: the note, an empty
    // line, the marker and the scratch.
    QCOMPARE(nextRun.textToShow(1, notepad.noteText(1)), QStringLiteral("the real note\n\n") +
                                                             RecoveryStore::markerLine() +
                                                             QStringLiteral("\nscratch"));
}

// The number read out is that of the note, not of the button: the third button is "Note 2" with
// three notes and "Note 3" with five.
void tst_MainViewController::buttonsAreNamedForScreenReaders_data()
{
    QTest::addColumn<bool>("five");
    QTest::addColumn<QStringList>("names"); // buttons 0..4; empty: hidden
    QTest::newRow("three notes") << false << QStringList{"", "Note 1", "Note 2", "Note 3", ""};
    QTest::newRow("five notes") << true
                                << QStringList{"Note 1", "Note 2", "Note 3", "Note 4", "Note 5"};
}

void tst_MainViewController::buttonsAreNamedForScreenReaders()
{
    QFETCH(bool, five);
    QFETCH(QStringList, names);
    QVERIFY(defaults().setBool("usefivenotes", five));
    MainViewController *editor = present();
    for (int i = 0; i < 5; ++i) {
        // An empty name stands for a hidden button, which a screen reader does not come to.
        if (!names[i].isEmpty())
            QCOMPARE(noteButton(editor, i)->accessibleName(), names[i]);
    }
    QCOMPARE(control<EditorButton>(editor, "pinBtn")->accessibleName(),
             QStringLiteral("Pin the note open"));
    QCOMPARE(control<EditorButton>(editor, "menuButton")->accessibleName(), QStringLiteral("Menu"));
    QCOMPARE(editor->noteView()->accessibleName(), QStringLiteral("Note 1"));
    // The text takes the name of the note it shows, so the name has to change with a switch.
    QTest::keyClick(m_popover.get(), Qt::Key_2, Qt::ControlModifier);
    QTRY_COMPARE(editor->noteView()->accessibleName(), QStringLiteral("Note 2"));
    // Note 2 is on button 1 with five notes and on button 2 with three. Its description says in
    // words what sighted users see from the opacity.
    QCOMPARE(noteButton(editor, five ? 1 : 2)->accessibleDescription(),
             QStringLiteral("The note shown"));
}

// Nothing needs a mouse: Shift+Tab leaves the text (Tab types a tab there)
// and goes round the buttons, Tab goes forward among them, Space presses the
// one with the focus, and the typing goes on in the note switched to.
void tst_MainViewController::buttonsWorkFromTheKeyboard()
{
    QVERIFY(m_store->notepad->saveNoteText(3, QStringLiteral("third")));
    MainViewController *editor = present();
    QCOMPARE(QApplication::focusWidget(), editor->noteView());
    QList<QWidget *> visited;
    // Steps backwards and notes each widget that gets the focus, until one comes up for the second
    // time. The limit of eight ends the loop if the focus never comes round.
    for (int i = 0; i < 8 && !visited.contains(QApplication::focusWidget()); ++i) {
        visited << QApplication::focusWidget();
        // Qt delivers Shift+Tab as the key Backtab with Shift held, so it is sent in that form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    }
    QCOMPARE(QApplication::focusWidget(), editor->noteView()); // round, and back in the text
    noteButton(editor, 1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(noteButton(editor, 1), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), noteButton(editor, 2));
    QStringList names;
    // The names are for the failure message: they show which way the focus went when a button was
    // left out.
    for (QWidget *widget : std::as_const(visited))
        names << (widget ? widget->objectName() : QStringLiteral("(none)"));
    for (QWidget *button : {static_cast<QWidget *>(noteButton(editor, 3)),
                            static_cast<QWidget *>(control<EditorButton>(editor, "pinBtn")),
                            static_cast<QWidget *>(control<EditorButton>(editor, "menuButton"))})
        QVERIFY2(visited.contains(button), qPrintable(names.join(u' ')));
    // Gives the focus as Tab would, then presses the button with Space. The focus must go to the
    // text by itself, so that typing can go on.
    noteButton(editor, 3)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(noteButton(editor, 3), Qt::Key_Space);
    QTRY_COMPARE(editor->currentNote(), 3);
    QCOMPARE(QApplication::focusWidget(), editor->noteView());
    // A Ctrl+digit shortcut leaves the focus in the text too.
    QTest::keyClick(m_popover.get(), Qt::Key_1, Qt::ControlModifier);
    QTRY_COMPARE(editor->currentNote(), 1);
    QTest::keyClick(m_popover.get(), Qt::Key_3, Qt::ControlModifier);
    QTRY_COMPARE(editor->currentNote(), 3);
    QCOMPARE(QApplication::focusWidget(), editor->noteView());
    // Typed into the text after the switches and stored on closing, which shows that the focus was
    // of use and that the caret was at the end of note 3.
    QTest::keyClicks(editor->noteView(), QStringLiteral("!"));
    m_popover->performClose(nullptr);
    QCOMPARE(defaults().stringForKey("note-3"), QStringLiteral("third!"));
}

// The tests use widgets, a clipboard and window activation, so they need the QApplication made by
// this macro.
QTEST_MAIN(tst_MainViewController)
#include "tst_MainViewController.moc"
