// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDesktopSettings.h"
#include "FakeHotKeyCenter.h"
#include "FakeLoginItems.h"
#include "FakeStatusItem.h"
#include "TestSupport.h"

#include "editor/EditorButton.h"
#include "editor/MainViewController.h"
#include "editor/NoteView.h"
#include "platform/gui/AccessibleWindowRole.h"
#include "platform/gui/Popover.h"
#include "settings/SettingsViewController.h"
#include "settings/SettingsWindowController.h"
#include "shell/AppDelegate.h"
#include "shell/EarlierVersionsDialog.h"
#include "shell/EditorWindow.h"
#include "shell/NoteRequestHandler.h"
#include "store/NoteExport.h"
#include "store/NoteTexts.h"
#include "store/RecoveryStore.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// What a stored mask of 0x900 (Command and Option) registers.
constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
} // namespace

// Drives an AppDelegate as a user, a shortcut or a script would, and checks what then reaches the
// screen, the notes store, the recovery files and standard output. A test first writes what should
// already be stored, then calls launch(), which builds the delegate on fakes for the desktop
// services; clicks and key presses go in through those fakes or through real widgets. The fakes
// belong to the delegate, and the test keeps plain pointers to them that are good until cleanup().
// Work the delegate queues or retries needs a turning event loop, so those results are awaited
// with QTRY macros, while plain checks right after a call prove that something happened at once.
class tst_AppDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase() runs once before the tests, init() and
    // cleanup() run around each test function and around each row of its data table.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // per row and reads its columns with QFETCH.
    void launchSetsWindowedItemAndOpensNothing_data();
    void launchSetsWindowedItemAndOpensNothing();
    void popoverModeToggle();
    void editorPinAndMenuReachTheShell_data();
    void editorPinAndMenuReachTheShell();
    void popoverOpensAtStoredSizeAndPinBehaviour_data();
    void popoverOpensAtStoredSizeAndPinBehaviour();
    void noStatusButtonShowsNothing();
    void rightClickOpensMenuInEveryState();
    void rightClickJustAfterTheNoteClosedWaitsForTheFocusToMove_data();
    void rightClickJustAfterTheNoteClosedWaitsForTheFocusToMove();
    void windowedModeStates();
    void windowNotMainIsRaisedNotDuplicated();
    void windowClosedByUserOpensANewEditor();
    void popoverReplacingWindowReadsTheWindowsText();
    void windowedModeItemTwice();
    void noteItemShowsAndHidesTheNote_data();
    void noteItemShowsAndHidesTheNote();
    void quitStoresTheOpenEditor();
    void exportWritesWhatTheUserSees_data();
    void exportWritesWhatTheUserSees();
    void exportKeepsEveryCharacter_data();
    void exportKeepsEveryCharacter();
    void exportWritesTheNoteOnScreenUnderItsNumber();
    void exportWithNoEditorWritesRecoveredTyping();
    void exportCancelWritesNothing();
    void exportDialogOpensInDocuments_data();
    void exportDialogOpensInDocuments();
    void exportFailurePrintsOneLine();
    void failedExportLeavesTheOldFileWhole();
    void noteRequestsGoThroughTheEditorOnScreen();
    void noteRequestsLeaveUnreadableNotesAlone();
    void appendHeldUpByALockIsTakenOnce();
    void exportAllWritesEveryNoteAsTheUserSeesIt_data();
    void exportAllWritesEveryNoteAsTheUserSeesIt();
    void exportAllAsksBeforeReplacing_data();
    void exportAllAsksBeforeReplacing();
    void exportAllNamesTheFilesItCouldNotWrite_data();
    void exportAllNamesTheFilesItCouldNotWrite();
    void exportAllThatWritesNothingSaysSo();
    void settingsCloseThePopoverAndOpenInFront();
    void earlierVersionRestoresWhatTheOpenEditorTypedOver();
    void restoreHeldUpByALockSaysItWaits();
    void restoreHeldUpByALockIsNotUndoneByTheOpenWindow_data();
    void restoreHeldUpByALockIsNotUndoneByTheOpenWindow();
    void restoreHeldUpByALockLeavesNoTypingToRecover();
    void typingBackToTheLastVersionIsStoredOnceALockGoes();
    void restoreOfAVersionGoneTouchesNoNote();
    void versionsWindowFollowsFiveNoteMode();
    void versionsWindowIsNamedForScreenReaders();
    void storedShortcutTogglesFromLaunch();
    void noOrUndecodableShortcutRegistersNothing_data();
    void noOrUndecodableShortcutRegistersNothing();
    void refusedShortcutIsKeptButNeverFires();
    void recorderReplacesAndClearsTheRegistration();
    void gnomeShortcutFollowsTheOpenSettings();
    void swayLineIsCopied();
    void nextPopoverFollowsTheSettings();
    void startProblemsAreToldOnceTheIconIsUp();
    void refusedWritesAreToldOnce();
    void lockedStoreIsTriedAgainFromTheEventLoop();
    void windowsCloseFromTheKeyboard_data();
    void windowsCloseFromTheKeyboard();

private:
    // Takes the same path as a click on the icon, so it opens a closed note and closes an open
    // one. Two calls in a row are one full showing.
    void leftClick() { m_statusItem->click(StatusItem::Click::Left); }
    QFileDialog *exportDialog();
    // Earlier Versions… as the menu opens it; the window (the delegate deletes it).
    EarlierVersionsDialog *showVersionsWindow();
    // Restores whichever version the dialog has selected. The tests select none themselves, so
    // they rely on the dialog having chosen one when it listed the note.
    static void clickRestore(EarlierVersionsDialog *dialog);
    // Export All Notes… from the menu into folder, as the user chooses it.
    void exportAllTo(const QString &folder);
    // A file that cannot be opened gives "(none)" and not an empty array, so a missing export is
    // not taken for an exported empty note.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // Hidden widgets are skipped because a closed dialog can live on for a while before it is
    // deleted. The first visible match decides: if it is not a T, the result is null and the
    // search does not go on.
    template <typename T>
    static T *shownTopLevel(const QString &name)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible())
                return qobject_cast<T *>(widget);
        }
        return nullptr;
    }
    // Exports through the dialog as the user does; the file name proposed and the bytes written.
    std::pair<QString, QByteArray> exportAndRead();

    // Made anew by init(). The delegate works on a reference to the defaults in it, so it must
    // outlive m_delegate.
    std::unique_ptr<TempStore> m_store;
    // Owned by the delegate once launch() has handed it over; it dangles after cleanup() until the
    // next launch.
    FakeStatusItem *m_statusItem = nullptr;
    std::unique_ptr<AppDelegate> m_delegate;

    UserDefaults &defaults() { return *m_store->defaults; }
    // Settings and notes that the start should find must be stored before this call. Both
    // parameters may stay empty: with no recovery store the delegate keeps whatever it has by
    // itself, and an empty desktop binding is passed on as null.
    void launch(std::unique_ptr<RecoveryStore> recovery = {},
                std::unique_ptr<DesktopBinding> desktopBinding = {})
    {
        auto statusItem = std::make_unique<FakeStatusItem>();
        // The plain pointer is taken before the unique_ptr is moved into PlatformServices below;
        // afterwards the local one is null.
        m_statusItem = statusItem.get();
        auto hotKeys = std::make_unique<FakeHotKeyCenter>();
        m_hotKeys = hotKeys.get();
        auto loginItems = std::make_unique<FakeLoginItems>();
        m_loginItems = loginItems.get();
        m_delegate = std::make_unique<AppDelegate>(
            defaults(),
            PlatformServices{std::move(statusItem), std::move(hotKeys), std::move(loginItems),
                             &m_running, std::move(desktopBinding)});
        // Has to come before applicationDidFinishLaunching(), so that typing kept from an earlier
        // run is there when the start looks for it.
        if (recovery)
            m_delegate->setRecoveryStore(std::move(recovery));
        m_delegate->applicationDidFinishLaunching();
    }
    // Set by launch() alone, so a test that builds its delegate by hand must not use this pointer
    // or the next one.
    FakeHotKeyCenter *m_hotKeys = nullptr;
    FakeLoginItems *m_loginItems = nullptr;
    // Held by value and lent to the delegate by address. It is not remade for each test, unlike
    // the fakes that launch() creates.
    FakeRunningApplications m_running;
    // Ask again after each showing: the popover gets a fresh editor once the old one is taken
    // down, so a pointer kept from before may be dead. Gives null when the popover's content is
    // not a MainViewController.
    MainViewController *popoverEditor()
    {
        return qobject_cast<MainViewController *>(m_delegate->popover()->contentWidget());
    }
};

void tst_AppDelegate::initTestCase()
{
    AccessibleWindowRole::install(); // as main() does
}

// A new store per row keeps notes, versions and settings written by one row out of the next.
void tst_AppDelegate::init()
{
    m_store = std::make_unique<TempStore>();
}

void tst_AppDelegate::cleanup()
{
    // The delegate goes first because it still uses the store's defaults; dropping the store
    // before it would leave it with a dead reference.
    m_delegate.reset();
    m_store.reset();
}

void tst_AppDelegate::launchSetsWindowedItemAndOpensNothing_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::newRow("empty store") << false;
    QTest::newRow("windowed stored") << true;
}

// Starting must set up the icon, the menu and the Windowed Mode tick but open no note, whichever
// mode is stored.
void tst_AppDelegate::launchSetsWindowedItemAndOpensNothing()
{
    QFETCH(bool, windowed);
    if (windowed)
        QVERIFY(defaults().setBool("windowed", true));
    launch();
    QCOMPARE(m_delegate->windowedModeSwitch()->isChecked(), windowed);
    QVERIFY(m_statusItem->m_shown);
    QVERIFY(!m_statusItem->m_icon.isNull());
    QVERIFY(!m_delegate->popover()->isShown());
    QVERIFY(!m_delegate->controller());
    QVERIFY(popoverEditor()); // built ahead, not loaded
    QVERIFY(!popoverEditor()->isViewLoaded());
    // Separators are written as "-", so one comparison covers the texts, the order and the
    // grouping of the menu.
    QStringList titles;
    for (const QAction *action : m_delegate->contextMenu()->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(titles,
             QStringList({"Show Note", "-", "Settings…", "Export Note…", "Export All Notes…",
                          "Earlier Versions…", "Windowed Mode", "-", "Quit Scrivlet"}));
    QCOMPARE(m_statusItem->m_menu.data(), m_delegate->contextMenu()); // hosts that draw it get it
    QVERIFY(m_statusItem->m_messages.isEmpty());
}

// Follows one note through open, type, close and open again: closing stores the text, and the next
// showing reads it back into a different editor.
void tst_AppDelegate::popoverModeToggle()
{
    launch();
    QVERIFY(!popoverEditor()->isViewLoaded());
    leftClick();
    QVERIFY(m_delegate->popover()->isShown());
    // A QPointer turns null when the editor is deleted, which is how the check further down sees
    // that it was taken down.
    QPointer<MainViewController> first = popoverEditor();
    QVERIFY(first->isViewLoaded());
    // The checks for a text that ends in " typed" also need the caret to be at the end of the note
    // when it opens.
    QTest::keyClicks(first->noteView(), QStringLiteral(" typed"));
    leftClick();
    QVERIFY(!m_delegate->popover()->isShown());
    // Checked without waiting: the text must be in the store by the time the closing click
    // returns.
    QVERIFY(defaults().stringForKey("note")->endsWith(u" typed"));
    // Taken down once closed, not at the next click; every showing has a fresh editor.
    QTRY_VERIFY(first.isNull());
    QTest::qWait(350); // the spare editor for the next showing is built meanwhile
    leftClick();
    QVERIFY(popoverEditor()->isViewLoaded());
    QVERIFY(popoverEditor()->noteView()->toPlainText().endsWith(u" typed"));
}

void tst_AppDelegate::editorPinAndMenuReachTheShell_data()
{
    QTest::addColumn<int>("showing");
    QTest::newRow("launch editor") << 1;
    QTest::newRow("spare editor of a later showing") << 2;
}

// The editor built at launch and the spares built later are wired to the shell at different times,
// so the pin and menu buttons are tried on both kinds.
void tst_AppDelegate::editorPinAndMenuReachTheShell()
{
    QFETCH(int, showing);
    launch();
    // One round less than the showing asked for: with 1 the loop does not run and the launch
    // editor is used, with 2 the note is opened and closed once so that a spare takes its place.
    for (int i = 1; i < showing; ++i) {
        leftClick();
        leftClick();
        QTest::qWait(350); // the spare is built meanwhile
    }
    leftClick();
    MainViewController *editor = popoverEditor();
    QVERIFY(editor->isViewLoaded());
    QTest::mouseClick(control<EditorButton>(editor, "pinBtn"), Qt::LeftButton);
    QCOMPARE(m_delegate->popover()->behavior(), Popover::Behavior::ApplicationDefined);
    QTest::mouseClick(control<EditorButton>(editor, "pinBtn"), Qt::LeftButton);
    QCOMPARE(m_delegate->popover()->behavior(), Popover::Behavior::Transient);
    // Put in without closing the note, so the store can hold it at the end only if the menu button
    // stored it while closing the popover.
    editor->noteView()->setPlainText(QStringLiteral("before the menu"));
    QTest::mouseClick(control<EditorButton>(editor, "menuButton"), Qt::LeftButton);
    QVERIFY(!m_delegate->popover()->isShown());
    QCOMPARE(m_statusItem->m_menuPopUps, 1);
    QCOMPARE(m_statusItem->m_lastMenu.data(), m_delegate->contextMenu());
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("before the menu"));
}

void tst_AppDelegate::popoverOpensAtStoredSizeAndPinBehaviour_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<bool>("fixed");
    // A width of -1 means that no size is stored. The popover then has to open at 400 x 300.
    QTest::newRow("defaults") << qint64(-1) << qint64(-1) << false;
    QTest::newRow("250 x 500 pinned") << qint64(250) << qint64(500) << true;
}

void tst_AppDelegate::popoverOpensAtStoredSizeAndPinBehaviour()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(bool, fixed);
    if (width > 0) {
        QVERIFY(defaults().setInteger("popup_width", width));
        QVERIFY(defaults().setInteger("popup_height", height));
    }
    // Stored before launch(), so this checks that a pin left on in an earlier run still holds; a
    // pinned popover is ApplicationDefined and does not close by itself as a Transient one does.
    QVERIFY(defaults().setBool("fixedpopup", fixed));
    launch();
    leftClick();
    Popover *popover = m_delegate->popover();
    QCOMPARE(popover->size(), width > 0 ? QSize(int(width), int(height)) : QSize(400, 300));
    QCOMPARE(popover->behavior(),
             fixed ? Popover::Behavior::ApplicationDefined : Popover::Behavior::Transient);
    // Below the icon, inside the screen.
    QVERIFY(popover->y() >= m_statusItem->m_bounds.bottom());
}

// An icon without a button gives the popover nothing to hang from, so a toggle must leave it
// closed.
void tst_AppDelegate::noStatusButtonShowsNothing()
{
    auto statusItem = std::make_unique<FakeStatusItem>();
    // Has to be set before the delegate gets the fake, which is why this test builds the delegate
    // itself and does not use launch().
    statusItem->m_hasButton = false;
    m_statusItem = statusItem.get();
    m_delegate = std::make_unique<AppDelegate>(
        defaults(), PlatformServices{std::move(statusItem), std::make_unique<FakeHotKeyCenter>(),
                                     nullptr, nullptr});
    m_delegate->applicationDidFinishLaunching();
    m_delegate->togglePopoverWithSender(nullptr);
    QVERIFY(!m_delegate->popover()->isShown());
}

// The menu must open both with the note closed and with it open, and a right click must not count
// as a toggle.
void tst_AppDelegate::rightClickOpensMenuInEveryState()
{
    launch();
    m_statusItem->click(StatusItem::Click::Right);
    QCOMPARE(m_statusItem->m_menuPopUps, 1);
    QVERIFY(!m_delegate->popover()->isShown());
    leftClick();
    m_statusItem->click(StatusItem::Click::Right);
    QCOMPARE(m_statusItem->m_menuPopUps, 2);
    QVERIFY(m_delegate->popover()->isShown()); // the toggle did not close it
    QCOMPARE(m_statusItem->m_lastMenu.data(), m_delegate->contextMenu());
}

void tst_AppDelegate::rightClickJustAfterTheNoteClosedWaitsForTheFocusToMove_data()
{
    QTest::addColumn<bool>("focusMoves");
    QTest::newRow("another window takes the focus") << true;
    QTest::newRow("the focus stays on the hidden note") << false;
}

void tst_AppDelegate::rightClickJustAfterTheNoteClosedWaitsForTheFocusToMove()
{
    // A hidden note keeps Qt's focus until the window system takes it (on
    // the offscreen platform, until another window is activated); the
    // deactivation that ends that would close a menu opened meanwhile.
    QFETCH(bool, focusMoves);
    launch();
    leftClick();
    Popover *popover = m_delegate->popover();
    QVERIFY(QTest::qWaitForWindowActive(popover));
    popover->performClose(nullptr);
    // Confirms the situation the test is about: the popover is closed, yet its window still has
    // Qt's focus.
    QCOMPARE(QGuiApplication::focusWindow(), popover->windowHandle());
    m_statusItem->click(StatusItem::Click::Right);
    m_statusItem->click(StatusItem::Click::Right); // one menu for both
    // Long enough for a queued call to run, so a menu that was merely posted to the event loop
    // would already show up in the count of 0.
    QTest::qWait(20);
    QCOMPARE(m_statusItem->m_menuPopUps, 0);
    QWidget other;
    if (focusMoves) {
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The limit of 100 ms is shorter than the 250 ms fallback, so the menu has to come from
        // the change of focus and not from the timer running out.
        QTRY_COMPARE_WITH_TIMEOUT(m_statusItem->m_menuPopUps, 1, 100);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_statusItem->m_menuPopUps, 1, 1000); // at most 250 ms late
    }
    // Waits past the 250 ms fallback. A timer still running after the menu came up, or the second
    // right click, would show here as a second menu.
    QTest::qWait(300);
    QCOMPARE(m_statusItem->m_menuPopUps, 1);
    if (focusMoves) { // settled: the next right click opens it at once
        m_statusItem->click(StatusItem::Click::Right);
        QCOMPARE(m_statusItem->m_menuPopUps, 2);
    }
}

// Walks a left click through the windowed states: nothing open gives a window, a window in front
// is closed, and an open popover gives way to the window.
void tst_AppDelegate::windowedModeStates()
{
    QVERIFY(defaults().setBool("windowed", true));
    launch();
    leftClick(); // idle → window
    EditorWindow *window = m_delegate->controller();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Scrivlet"));
    QCOMPARE(window->size(), QSize(400, 300));
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window->editor()->isWindow());
    QVERIFY(!m_delegate->popover()->isShown());

    leftClick(); // window visible and main → closed, controller none
    QVERIFY(!m_delegate->controller());
    // The window's frame is stored on closing, under a key that carries the window's name.
    QVERIFY(defaults().dataForKey("windowframe_ScrivletWindowedMode").has_value());

    // A popover shown when windowed mode is on is replaced by the window.
    QVERIFY(defaults().setBool("windowed", false));
    leftClick();
    QVERIFY(m_delegate->popover()->isShown());
    QVERIFY(defaults().setBool("windowed", true));
    leftClick();
    QVERIFY(!m_delegate->popover()->isShown());
    QVERIFY(m_delegate->controller() && m_delegate->controller()->isVisible());
}

// A click on the icon closes the window only when it is the main one. Behind another window or
// minimized, the same window must come to the front, with no second editor on the same note.
void tst_AppDelegate::windowNotMainIsRaisedNotDuplicated()
{
    QVERIFY(defaults().setBool("windowed", true));
    launch();
    leftClick();
    EditorWindow *window = m_delegate->controller();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Makes sure that the next click meets a visible window that is not main; otherwise it would
    // take the closing path.
    QVERIFY(!window->isMainWindow());

    leftClick();
    QCOMPARE(m_delegate->controller(), window);
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(window));

    window->showMinimized();
    leftClick();
    QCOMPARE(m_delegate->controller(), window);
    QVERIFY(!window->isMinimized());
}

// Closing the window by its own button must store the text just as a click on the icon does, and
// the next click must build a new window that reads it.
void tst_AppDelegate::windowClosedByUserOpensANewEditor()
{
    QVERIFY(defaults().setBool("windowed", true));
    launch();
    leftClick();
    MainViewController *first = m_delegate->controller()->editor();
    first->noteView()->setPlainText(QStringLiteral("from the first window"));
    m_delegate->controller()->close(); // the close button
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("from the first window"));
    leftClick();
    QVERIFY(m_delegate->controller()->isVisible());
    QVERIFY(m_delegate->controller()->editor() != first);
    QCOMPARE(m_delegate->controller()->editor()->noteView()->toPlainText(),
             QStringLiteral("from the first window"));
}

// With windowed mode switched off, the old window is still open when the popover is asked for. The
// window has to store its text and go before the popover's editor reads the note, or the popover
// would show the older text.
void tst_AppDelegate::popoverReplacingWindowReadsTheWindowsText()
{
    QVERIFY(defaults().setBool("windowed", true));
    launch();
    leftClick();
    EditorWindow *window = m_delegate->controller();
    window->editor()->noteView()->setPlainText(QStringLiteral("typed in the window"));
    m_delegate->toggleWindowModeWithSender(); // switched off; the window stays
    QVERIFY(window->isVisible());
    leftClick();
    QVERIFY(m_delegate->popover()->isShown());
    QVERIFY(!window->isVisible());
    QCOMPARE(popoverEditor()->noteView()->toPlainText(), QStringLiteral("typed in the window"));
}

// The menu item changes the stored setting and its tick, and nothing more: neither switching it on
// nor off may open or close a note.
void tst_AppDelegate::windowedModeItemTwice()
{
    launch();
    QAction *item = m_delegate->windowedModeSwitch();
    item->trigger();
    QCOMPARE(defaults().boolForKey("windowed"), true);
    QVERIFY(item->isChecked());
    item->trigger();
    QCOMPARE(defaults().boolForKey("windowed"), false);
    QVERIFY(!item->isChecked());
    QVERIFY(!m_delegate->popover()->isShown());
    QVERIFY(!m_delegate->controller());
}

void tst_AppDelegate::noteItemShowsAndHidesTheNote_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::newRow("popover") << false;
    QTest::newRow("windowed mode") << true;
}

void tst_AppDelegate::noteItemShowsAndHidesTheNote()
{
    QFETCH(bool, windowed);
    if (windowed)
        QVERIFY(defaults().setBool("windowed", true));
    launch();
    QAction *item = m_delegate->noteSwitch();
    // Counts a note as shown in either form, so the same steps serve for popover and windowed
    // mode.
    const auto shown = [this] {
        return m_delegate->popover()->isShown() ||
               (m_delegate->controller() && m_delegate->controller()->isVisible());
    };
    QCOMPARE(item->text(), QStringLiteral("Show Note"));
    item->trigger();
    QVERIFY(shown());
    QCOMPARE(m_delegate->popover()->isShown(), !windowed);
    // The text is awaited because the item may be renamed only at a later turn of the event loop,
    // after the note itself is up.
    QTRY_COMPARE(item->text(), QStringLiteral("Hide Note"));
    // Chosen again it hides the note, even when the window is not in front.
    item->trigger();
    QVERIFY(!shown());
    QTRY_COMPARE(item->text(), QStringLiteral("Show Note"));
    // A note the icon opened is one the item can hide.
    leftClick();
    QVERIFY(shown());
    QTRY_COMPARE(item->text(), QStringLiteral("Hide Note"));
    item->trigger();
    QVERIFY(!shown());
}

// Quitting with the note open must store it: nothing here closes the popover before the program
// ends.
void tst_AppDelegate::quitStoresTheOpenEditor()
{
    launch();
    leftClick();
    popoverEditor()->noteView()->setPlainText(QStringLiteral("unsaved"));
    m_delegate->applicationWillTerminate();
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("unsaved"));
}

// Finds the dialog by type and not by name. It must be visible, so one that was cancelled and is
// still waiting to be deleted does not count.
QFileDialog *tst_AppDelegate::exportDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Closes an open popover or has an open window store its text first, since the delegate does that
// before it lists versions. The search does not ask for visibility, so a dialog left over from
// before would be found as well.
EarlierVersionsDialog *tst_AppDelegate::showVersionsWindow()
{
    m_delegate->showEarlierVersions();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<EarlierVersionsDialog *>(top))
            return dialog;
    }
    return nullptr;
}

void tst_AppDelegate::clickRestore(EarlierVersionsDialog *dialog)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("restoreButton")),
                      Qt::LeftButton);
}

void tst_AppDelegate::exportWritesWhatTheUserSees_data()
{
    QTest::addColumn<QString>("onScreen"); // null: no editor open
    QTest::addColumn<QString>("stored");   // null: nothing stored
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("open editor, non-ASCII")
        << QStringLiteral("Grüße 日本") << QStringLiteral("old") << QString("Grüße 日本").toUtf8();
    // An empty string and a null one differ here: QStringLiteral("") is stored and exports an
    // empty file, while the null QString() of the next row stores nothing and exports the default
    // text.
    QTest::newRow("empty note") << QString() << QStringLiteral("") << QByteArray();
    QTest::newRow("default text") << QString() << QString()
                                  << NoteTexts::defaultTextForKey(QStringLiteral("note")).toUtf8();
}

// The text comes from the open editor when there is one, else from the store, else from the
// default text, and it is taken when the dialog opens.
void tst_AppDelegate::exportWritesWhatTheUserSees()
{
    QFETCH(QString, onScreen);
    QFETCH(QString, stored);
    QFETCH(QByteArray, bytes);
    if (!stored.isNull())
        QVERIFY(defaults().setString("note", stored));
    launch();
    if (!onScreen.isNull()) {
        leftClick();
        popoverEditor()->noteView()->setPlainText(onScreen);
    }
    StdoutCapture out;
    m_delegate->exportNote(nullptr);
    QFileDialog *dialog = exportDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/Scrivlet-Note-1.txt")));
    // What the file gets was fixed when the dialog opened.
    QVERIFY(m_store->notepad->saveNoteText(1, QStringLiteral("changed meanwhile")));

    const QString target = m_store->dir.filePath(QStringLiteral("export.txt"));
    // QFileDialog::accept() is protected, so the line below calls it by name through the
    // meta-object system.
    dialog->selectFile(target);
    QMetaObject::invokeMethod(dialog, "accept"); // what the Save button does
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // Only a failure prints a line, so a good export must leave standard output empty.
    QCOMPARE(out.lines(), QStringList());
}

// The results tell failures apart: an empty pair means that no dialog came up, "(nothing written)"
// means that it was accepted but left no file.
std::pair<QString, QByteArray> tst_AppDelegate::exportAndRead()
{
    m_delegate->exportNote(nullptr);
    QFileDialog *dialog = exportDialog();
    if (!dialog)
        return {};
    const QString proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
    const QString target = m_store->dir.filePath(QStringLiteral("export.txt"));
    // An export from an earlier call must not be read back as the result of this one, and without
    // a file there the save dialog has nothing to ask about overwriting.
    QFile::remove(target);
    dialog->selectFile(target);
    QMetaObject::invokeMethod(dialog, "accept");
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return {proposed, QByteArray("(nothing written)")};
    return {proposed, file.readAll()};
}

void tst_AppDelegate::exportKeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("bytes");
    // Builds the string from raw UTF-16 units with an explicit length, so a zero unit does not end
    // it and half of a surrogate pair can be put in, which a normal literal does not allow.
    const auto u = [](std::initializer_list<char16_t> units) {
        return QString(reinterpret_cast<const QChar *>(std::data(units)), qsizetype(units.size()));
    };
    QTest::newRow("plain ASCII") << u({'a', ' ', 'b'}) << QByteArray("a b");
    QTest::newRow("no-break space") << u({'1', '0', 0xa0, 'k', 'm'}) << QByteArray("10\xc2\xa0km");
    QTest::newRow("CR LF") << u({'a', '\r', '\n', 'b'}) << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << u({'a', '\r', 'b'}) << QByteArray("a\rb");
    // The literal is split before the b because b is a hex digit: written together, "\xa8b" would
    // be read as one escape. The no-break space row needs no split, since k is not a hex digit.
    QTest::newRow("U+2028") << u({'a', 0x2028, 'b'})
                            << QByteArray("a\xe2\x80\xa8"
                                          "b");
    QTest::newRow("U+2029") << u({'a', 0x2029, 'b'})
                            << QByteArray("a\xe2\x80\xa9"
                                          "b");
    // The length of 3 is given because the constructor would otherwise stop at the NUL and expect
    // just "a".
    QTest::newRow("NUL") << u({'a', 0, 'b'}) << QByteArray("a\0b", 3);
    // UTF-8 has no form for half a surrogate pair: the replacement character.
    QTest::newRow("half surrogate") << u({'a', 0xd800, 'b'})
                                    << QByteArray("a\xef\xbf\xbd"
                                                  "b");
}

// Shown and exported untouched, the file holds the note's own characters.
void tst_AppDelegate::exportKeepsEveryCharacter()
{
    QFETCH(QString, stored);
    QFETCH(QByteArray, bytes);
    QVERIFY(defaults().setString("note", stored));
    launch();
    // The first round exports with no editor open, straight from the store; the second opens the
    // popover and exports through the editor, which is where a text widget could change line ends
    // or special spaces.
    for (bool editorOpen : {false, true}) {
        if (editorOpen)
            leftClick();
        QCOMPARE(m_delegate->popover()->isShown(), editorOpen);
        const auto [proposed, written] = exportAndRead();
        QCOMPARE(proposed, QStringLiteral("Scrivlet-Note-1.txt"));
        QCOMPARE(written, bytes);
        // Exporting must not write a changed copy back to the note.
        QCOMPARE(defaults().stringForKey("note"), stored);
    }
}

// The window still shows note 5 after the setting falls back to three notes and the current note
// becomes 1. Number and text of the export must both come from the editor on screen, or note 5
// would be written under the name of note 1, or the other way round.
void tst_AppDelegate::exportWritesTheNoteOnScreenUnderItsNumber()
{
    QVERIFY(defaults().setBool("windowed", true));
    QVERIFY(defaults().setBool("usefivenotes", true));
    QVERIFY(defaults().setInteger("current-note", 5));
    QVERIFY(m_store->notepad->saveNoteText(5, QStringLiteral("the fifth")));
    launch();
    leftClick();
    QVERIFY(m_delegate->controller() && m_delegate->controller()->isVisible());
    QCOMPARE(m_delegate->controller()->editor()->currentNote(), 5);
    m_store->notepad->setUsesFiveNotes(false); // the settings window, meanwhile
    QCOMPARE(defaults().integerForKey("current-note"), 1);
    const auto [proposed, written] = exportAndRead();
    QCOMPARE(proposed, QStringLiteral("Scrivlet-Note-5.txt"));
    QCOMPARE(written, QByteArray("the fifth"));
}

// Typing recovered from a crash is what the user would see on opening the note, so the export must
// prefer it to the older stored text even though no editor has been opened.
void tst_AppDelegate::exportWithNoEditorWritesRecoveredTyping()
{
    const QString state = m_store->dir.filePath(QStringLiteral("state"));
    QVERIFY(m_store->notepad->saveNoteText(1, QStringLiteral("stored before the crash")));
    {
        // Plays the part of the run that crashed. write() takes the typed text and then the stored
        // text it was typed over; the block ends so that this object is gone before the delegate
        // reads the same folder.
        RecoveryStore crashed(state);
        QVERIFY(crashed.write(1, QStringLiteral("typed before the crash"),
                              QStringLiteral("stored before the crash")));
    }
    launch(std::make_unique<RecoveryStore>(state));
    const auto [proposed, written] = exportAndRead();
    QCOMPARE(proposed, QStringLiteral("Scrivlet-Note-1.txt"));
    QCOMPARE(written, QByteArray("typed before the crash"));
}

void tst_AppDelegate::exportDialogOpensInDocuments_data()
{
    QTest::addColumn<QString>("userDirs"); // user-dirs.dirs; null: none
    QTest::addColumn<QString>("made");     // folder made under HOME; null: none
    QTest::addColumn<QString>("opens");    // under HOME
    QTest::newRow("user-dirs names one") << "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n"
                                         << "Papiere"
                                         << "Papiere";
    QTest::newRow("the default Documents") << QString() << "Documents"
                                           << "Documents";
    QTest::newRow("no Documents folder: home") << QString() << QString() << "";
}

// Gives the process a home folder of its own and checks which folder the dialog opens in.
void tst_AppDelegate::exportDialogOpensInDocuments()
{
    QFETCH(QString, userDirs);
    QFETCH(QString, made);
    QFETCH(QString, opens);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // A failing QVERIFY returns from the function at once, so a guard and not a line at the end
    // puts the variables back; otherwise later tests would run with a deleted home folder.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    // Both variables are set before the dialog is opened. XDG_CONFIG_HOME needs its own value, as
    // one inherited from outside would lead away from the test's user-dirs.dirs.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    if (!made.isNull())
        QVERIFY(QDir(home.path()).mkpath(made));
    if (!userDirs.isNull()) {
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config")));
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(userDirs.toUtf8());
    }
    launch();
    m_delegate->exportNote(nullptr);
    QFileDialog *dialog = exportDialog();
    QVERIFY(dialog);
    // In the row without a Documents folder, opens is empty and the expected path ends in a slash;
    // cleanPath() takes it off so that both sides compare equal.
    QCOMPARE(QDir::cleanPath(dialog->directory().absolutePath()),
             QDir::cleanPath(home.path() + u'/' + opens));
    QCOMPARE(dialog->nameFilters(),
             (QStringList{QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}));
    QVERIFY(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/Scrivlet-Note-1.txt")));
    dialog->close();
}

void tst_AppDelegate::exportCancelWritesNothing()
{
    launch();
    StdoutCapture out;
    m_delegate->exportNote(nullptr);
    QFileDialog *dialog = exportDialog();
    QVERIFY(dialog);
    dialog->reject();
    // The dialog may be deleted or hidden a little after reject(), so its going is awaited before
    // the folder is searched.
    QTRY_VERIFY(!exportDialog());
    QVERIFY(QDir(m_store->dir.path()).entryList({QStringLiteral("*.txt")}).isEmpty());
    QCOMPARE(out.lines(), QStringList());
}

// A failed export must be told twice, as one line on standard output and as a message box that
// names the file.
void tst_AppDelegate::exportFailurePrintsOneLine()
{
    launch();
    StdoutCapture out;
    m_delegate->exportNote(nullptr);
    QFileDialog *dialog = exportDialog();
    QVERIFY(dialog);
    // A location that cannot be written: its folder is a regular file.
    const QString blocker = m_store->dir.filePath(QStringLiteral("plain-file"));
    // The temporary QFile creates an empty file and closes it at the end of the statement. A path
    // that goes on below a regular file can be opened by no user, not even root.
    QFile(blocker).open(QIODevice::WriteOnly);
    // The signal is sent by hand because the dialog would not accept a path below a regular file;
    // this goes straight to the code that writes.
    emit dialog->fileSelected(blocker + QStringLiteral("/note.txt"));
    dialog->close();
    // The spelling is part of the expected output: the whole line is compared, so the program and
    // this test must change together.
    QCOMPARE(out.lines(), QStringList{QStringLiteral("error occured while trying to export file")});
    // And where the user looks: a message that names the file.
    QMessageBox *box = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"exportFailed" && widget->isVisible())
            box = qobject_cast<QMessageBox *>(widget);
    }
    QVERIFY(box);
    QVERIFY(box->text().contains(blocker + QStringLiteral("/note.txt")));
    QVERIFY(!box->informativeText().isEmpty());
    box->close();
}

// An export that cannot be written must leave the file already there unchanged, not cut short or
// removed.
void tst_AppDelegate::failedExportLeavesTheOldFileWhole()
{
    // Root ignores folder permissions: try the write as an unprivileged user.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("existing.txt"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old contents");
    }
    // Without write permission no new file can be made in the folder, nor an old one replaced.
    // Others may still read and enter it, so that the user the child switches to can reach the
    // file.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Giving up root cannot be taken back, so it is done in a child process and the test program
    // keeps its rights.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, because after setuid() the process may no longer do it. The
        // child leaves by _exit(), so it does not run the parent's exit handlers or flush its
        // buffers a second time.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        ::_exit(NoteExport::writeFile(target, QStringLiteral("new")) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Given back before the checks, as a failing one returns at once and the temporary folder
    // could then not be removed.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The child's code is 0 when the write was refused, 1 when it went through and 3 when the
    // rights could not be dropped, so a failure here also says which of them it was.
    QCOMPARE(WEXITSTATUS(status), 0);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old contents"));
}

// Call launch() first. A QVERIFY that fails in here marks the test as failed but returns only from
// this helper, so the caller still goes on to its next line.
void tst_AppDelegate::exportAllTo(const QString &folder)
{
    QAction *item =
        m_delegate->contextMenu()->findChild<QAction *>(QStringLiteral("exportAllNotes"));
    QVERIFY(item);
    item->trigger();
    QFileDialog *dialog = shownTopLevel<QFileDialog>(QStringLiteral("exportAllDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    // What the files get was fixed when the dialog opened.
    QVERIFY(m_store->notepad->saveNoteText(3, QStringLiteral("changed meanwhile")));
    // Sent by hand, so the folder need not exist; the test with a folder that is gone depends on
    // this.
    emit dialog->fileSelected(folder);
    dialog->close();
}

// What a script asks of the running program: the note on screen through its
// editor (typing not yet stored included), any other through the store.
void tst_AppDelegate::noteRequestsGoThroughTheEditorOnScreen()
{
    // Note 2 is left without a stored text on purpose: it shows its default text, and
    // contains("note-2") can then tell whether anything was written.
    QVERIFY(defaults().setString("note", QStringLiteral("one")));
    QVERIFY(defaults().setString("note-3", QStringLiteral("three")));
    launch();
    NoteRequestHandler requests(*m_delegate);
    QCOMPARE(requests.noteCount(), 3);
    // Asking for a note while none is open also opens it, which may take a turn of the event loop.
    requests.showNote(2);
    QTRY_VERIFY(m_delegate->popover()->isShown());
    QCOMPARE(popoverEditor()->currentNote(), 2);
    QCOMPARE(requests.currentNote(), 2);
    QTest::keyClicks(popoverEditor()->noteView(), QStringLiteral(" typed"));
    QString error;
    QVERIFY(requests.appendToNote(2, QStringLiteral("added"), &error));
    const QString second = NoteTexts::defaultTextForKey(QStringLiteral("note-2"));
    // The append starts a new line after the typing: the default text, then " typed", a line break
    // and "added". noteText() answers from the editor, since the store has nothing for this note
    // yet.
    QCOMPARE(requests.noteText(2, &error), (second + QStringLiteral(" typed\nadded")).toUtf8());
    QVERIFY(!defaults().contains("note-2")); // stored when the editor closes, as typing is
    // Another note, not on screen: the store at once.
    QVERIFY(requests.appendToNote(3, QStringLiteral("added"), &error));
    QCOMPARE(defaults().stringForKey("note-3"), QStringLiteral("three\nadded"));
    QCOMPARE(requests.noteText(3, &error), QByteArray("three\nadded"));
    // Showing another note switches the editor, storing the one it leaves.
    requests.showNote(1);
    QCOMPARE(popoverEditor()->currentNote(), 1);
    // Both the typing and the append to note 2 reach the store here in one write, when the editor
    // leaves the note.
    QCOMPARE(defaults().stringForKey("note-2"), second + QStringLiteral(" typed\nadded"));
    QVERIFY(m_delegate->popover()->isShown());
}

// When the store cannot be read, a request has to fail with a reason. Answering with the scratch
// text, or adding to it, would tell a script that the note was read or changed when it was not.
void tst_AppDelegate::noteRequestsLeaveUnreadableNotesAlone()
{
    // A store behind a link is not followed: the notes are not read, and an
    // editor holds a scratch, not the note.
    QVERIFY(m_store->notepad->saveNoteText(1, QStringLiteral("the real note")));
    // The path is kept so that the file itself can be opened at the end, without the link, to see
    // that the note is untouched.
    const QString real = m_store->path();
    QVERIFY(m_store->reopenThroughLink());
    launch();
    leftClick();
    NoteRequestHandler requests(*m_delegate);
    QString error;
    QVERIFY(!requests.noteText(1, &error));
    QVERIFY2(error.contains(QStringLiteral("cannot be read")), qPrintable(error));
    QVERIFY(!requests.appendToNote(1, QStringLiteral("added"), &error));
    // Note 2 has nothing stored and is not on screen, and is refused as well: an unreadable store
    // must not pass for an empty note.
    QVERIFY(!requests.appendToNote(2, QStringLiteral("added"), &error));
    QVERIFY(!popoverEditor()->noteView()->toPlainText().contains(QStringLiteral("added")));
    UserDefaults readable(real);
    QCOMPARE(readable.stringForKey("note"), QStringLiteral("the real note"));
}

// Another program holding the write lock a moment: the store writes the
// append once the lock goes, so the caller is told it is taken (not
// refused, which a script would retry, adding it twice), and meanwhile it
// is kept as typing not yet stored is.
void tst_AppDelegate::appendHeldUpByALockIsTakenOnce()
{
    const QString state = m_store->dir.filePath(QStringLiteral("state"));
    QVERIFY(defaults().setString("note-3", QStringLiteral("three")));
    launch(std::make_unique<RecoveryStore>(state));
    NoteRequestHandler requests(*m_delegate);
    AnotherProgramsLock lock(m_store->path());
    QVERIFY(lock.isHeld());
    QString error;
    QVERIFY2(requests.appendToNote(3, QStringLiteral("added"), &error), qPrintable(error));
    // While the lock is held, reading the note must already give the new text, or a script that
    // checks its append would think it lost.
    QCOMPARE(requests.noteText(3, &error), QByteArray("three\nadded"));
    // A second store on the same folder reads what the running program has put on disk so far;
    // load() comes first, then textToShow() lays the kept typing over the stored "three".
    RecoveryStore kept(state); // what the next start would show after a quit now
    (void)kept.load();
    QCOMPARE(kept.textToShow(3, QStringLiteral("three")), QStringLiteral("three\nadded"));

    lock.release();
    // The append must be in the note once. Written a second time by the retry, the text would be
    // "three\nadded\nadded".
    QTRY_COMPARE_WITH_TIMEOUT(defaults().stringForKey("note-3"), QStringLiteral("three\nadded"),
                              6000);
    // The kept typing is removed once the note is stored; left behind, it could be offered again
    // at the next start.
    QTRY_VERIFY(!QFile::exists(RecoveryStore(state).fileFor(3)));
    QCOMPARE(requests.noteText(3, &error), QByteArray("three\nadded"));
}

void tst_AppDelegate::exportAllWritesEveryNoteAsTheUserSeesIt_data()
{
    QTest::addColumn<bool>("fiveNotes");
    QTest::newRow("three notes") << false;
    QTest::newRow("five notes") << true;
}

// Covers three sources in one export: note 2 with unsaved typing from the open editor, notes 1 and
// 3 from the store, and notes without a stored text.
void tst_AppDelegate::exportAllWritesEveryNoteAsTheUserSeesIt()
{
    QFETCH(bool, fiveNotes);
    QVERIFY(defaults().setBool("usefivenotes", fiveNotes));
    QVERIFY(defaults().setString("note", QStringLiteral("one")));
    QVERIFY(defaults().setString("note-3", QStringLiteral("drei \u00fc")));
    QVERIFY(defaults().setInteger("current-note", 2));
    launch();
    leftClick();
    QTest::keyClicks(popoverEditor()->noteView(), QStringLiteral(" typed"));
    const QString folder = m_store->dir.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    StdoutCapture out;
    exportAllTo(folder);
    const QStringList expected =
        fiveNotes
            ? QStringList{"Scrivlet-Note-1.txt", "Scrivlet-Note-2.txt", "Scrivlet-Note-3.txt",
                          "Scrivlet-Note-4.txt", "Scrivlet-Note-5.txt"}
            : QStringList{"Scrivlet-Note-1.txt", "Scrivlet-Note-2.txt", "Scrivlet-Note-3.txt"};
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    QCOMPARE(bytesOf(folder + QStringLiteral("/Scrivlet-Note-1.txt")), QByteArray("one"));
    QCOMPARE(bytesOf(folder + QStringLiteral("/Scrivlet-Note-2.txt")),
             (NoteTexts::defaultTextForKey(QStringLiteral("note-2")) + QStringLiteral(" typed"))
                 .toUtf8());
    // exportAllTo() saves "changed meanwhile" to note 3 while the dialog is open, so finding the
    // old text here shows that the texts were taken before a folder was chosen.
    QCOMPARE(bytesOf(folder + QStringLiteral("/Scrivlet-Note-3.txt")), QByteArray("drei \xc3\xbc"));
    QCOMPARE(out.lines(), QStringList());
    // The folder was empty, so there was nothing to replace and nothing to ask.
    QVERIFY(!shownTopLevel<QMessageBox>(QStringLiteral("exportAllReplace")));
}

void tst_AppDelegate::exportAllAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replace") << true;
    QTest::newRow("keep") << false;
}

// One name of the three is taken. The question must come before the first file is written, and its
// answer holds for the whole export.
void tst_AppDelegate::exportAllAsksBeforeReplacing()
{
    QFETCH(bool, replace);
    QVERIFY(defaults().setString("note-2", QStringLiteral("new two")));
    launch();
    const QString folder = m_store->dir.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    {
        QFile old(folder + QStringLiteral("/Scrivlet-Note-2.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old two");
    }
    exportAllTo(folder);
    auto *ask = shownTopLevel<QMessageBox>(QStringLiteral("exportAllReplace"));
    QVERIFY(ask);
    QVERIFY(ask->text().contains(QStringLiteral("Scrivlet-Note-2.txt")));
    QVERIFY(!ask->text().contains(QStringLiteral("Scrivlet-Note-1.txt")));
    // No is the default button, so pressing Enter without reading keeps the old files.
    QCOMPARE(ask->defaultButton(), ask->button(QMessageBox::No));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/Scrivlet-Note-1.txt"))); // nothing yet
    ask->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
    QCOMPARE(bytesOf(folder + QStringLiteral("/Scrivlet-Note-2.txt")),
             replace ? QByteArray("new two") : QByteArray("old two"));
    // Note 1 had no file in the way, yet No leaves it out too: the answer stops the export and
    // does not merely skip the files that exist.
    QCOMPARE(QFile::exists(folder + QStringLiteral("/Scrivlet-Note-1.txt")), replace);
}

void tst_AppDelegate::exportAllNamesTheFilesItCouldNotWrite_data()
{
    QTest::addColumn<QStringList>("linked");
    QTest::addColumn<QString>("said");
    // The %1 stays in the text until the test fills in the folder, which is not known while the
    // rows are made.
    QTest::newRow("one of three") << QStringList{"Scrivlet-Note-3.txt"}
                                  << QStringLiteral("Not exported to %1: Scrivlet-Note-3.txt. "
                                                    "The other notes were exported.");
    // No "other notes" to speak of.
    QTest::newRow("all three") << QStringList{"Scrivlet-Note-1.txt", "Scrivlet-Note-2.txt",
                                              "Scrivlet-Note-3.txt"}
                               << QStringLiteral("No note was exported to %1: Scrivlet-Note-1.txt, "
                                                 "Scrivlet-Note-2.txt, Scrivlet-Note-3.txt.");
}

// A link under an export name must be neither written through nor replaced; it is reported as a
// failure, while the names without a link are still exported.
void tst_AppDelegate::exportAllNamesTheFilesItCouldNotWrite()
{
    QFETCH(QStringList, linked);
    QFETCH(QString, said);
    launch();
    const QString folder = m_store->dir.filePath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    // Links planted under the names: ours to write, not to follow.
    const QString elsewhere = m_store->dir.filePath(QStringLiteral("elsewhere.txt"));
    {
        QFile file(elsewhere);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not ours");
    }
    for (const QString &name : linked)
        QVERIFY(QFile::link(elsewhere, folder + u'/' + name));
    StdoutCapture out;
    exportAllTo(folder);
    // A link to an existing file counts as a file in the way, so the question comes first.
    // Answering Yes must still not let the export follow the link.
    auto *ask = shownTopLevel<QMessageBox>(QStringLiteral("exportAllReplace"));
    QVERIFY(ask);
    ask->button(QMessageBox::Yes)->click();
    auto *failed = shownTopLevel<QMessageBox>(QStringLiteral("exportFailed"));
    QVERIFY(failed);
    QCOMPARE(failed->text(), said.arg(folder));
    QVERIFY(failed->informativeText().contains(QStringLiteral("link")));
    failed->close();
    QCOMPARE(bytesOf(elsewhere), QByteArray("not ours"));
    QStringList lines;
    for (int n = 1; n <= 3; ++n) {
        const QString name = QStringLiteral("Scrivlet-Note-%1.txt").arg(n);
        // Linked names are still links afterwards and the others are plain files, so the export
        // did not put a regular file in a link's place.
        QCOMPARE(QFileInfo(folder + u'/' + name).isSymLink(), linked.contains(name));
        // One line is expected per file that failed: one in the first row, three in the second.
        if (linked.contains(name))
            lines << QStringLiteral("error occured while trying to export file");
    }
    QCOMPARE(out.lines(), lines);
}

// The folder is never created, so each of the three writes fails. There is one message for all of
// them, and the export must not make the folder itself.
void tst_AppDelegate::exportAllThatWritesNothingSaysSo()
{
    launch();
    // Chosen, then gone before the files are written (removed, unmounted).
    const QString folder = m_store->dir.filePath(QStringLiteral("gone"));
    // Takes up the error lines of the failed writes; they are not compared here.
    StdoutCapture out;
    exportAllTo(folder);
    auto *failed = shownTopLevel<QMessageBox>(QStringLiteral("exportFailed"));
    QVERIFY(failed);
    QCOMPARE(failed->text(), QStringLiteral("No note was exported to %1: Scrivlet-Note-1.txt, "
                                            "Scrivlet-Note-2.txt, Scrivlet-Note-3.txt.")
                                 .arg(folder));
    failed->close();
    QVERIFY(!QFileInfo::exists(folder));
}

// Restoring must work under an open editor: the editor's text is stored first, the old version is
// put back into store and editor, and the replaced text becomes a version in turn.
void tst_AppDelegate::earlierVersionRestoresWhatTheOpenEditorTypedOver()
{
    QVERIFY(defaults().setBool("windowed", true));
    QVERIFY(defaults().setString("note-2", QStringLiteral("the list\r\nmilk")));
    QVERIFY(defaults().setInteger("current-note", 2));
    launch();
    leftClick();
    QVERIFY(m_delegate->controller());
    QPointer<MainViewController> editor = m_delegate->controller()->editor();
    NoteView *text = editor->noteView();
    // With everything selected the first key replaces the whole note, which is the accident the
    // versions are there for.
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("oops"));

    // The window stays open; what it shows is stored first, as the newest text.
    EarlierVersionsDialog *dialog = showVersionsWindow();
    QVERIFY(dialog);
    QCOMPARE(defaults().stringForKey("note-2"), QStringLiteral("oops"));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("versionList"));
    // Storing "oops" turned the text before it into a version, so the list holds that one and not
    // the current text.
    QCOMPARE(list->count(), 1);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" — the list")));
    clickRestore(dialog);
    QCOMPARE(defaults().stringForKey("note-2"), QStringLiteral("the list\r\nmilk"));
    QVERIFY(editor);
    // noteText() has to give back the CR LF of the stored note; if the editor lost it, closing the
    // window would store a changed text.
    QCOMPARE(text->noteText(), QStringLiteral("the list\r\nmilk"));
    // And back: the text the restore replaced is a version now.
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" — oops")));
    // Closing the window stores nothing new: it shows what is stored.
    m_delegate->controller()->close();
    // The count goes from 1 after "oops" was stored to 2 after the restore, and must stay at 2: an
    // editor that still thought its text was unsaved would add a third version on closing.
    QCOMPARE(m_store->notepad->versions().versionsOf(2).size(), size_t(2));
    delete dialog;
}

// Another program's lock holds the restore up: it is stored once the lock
// goes, so the window must not say the note stays as it was.
void tst_AppDelegate::restoreHeldUpByALockSaysItWaits()
{
    // Two writes give one version: the second one makes "old" the version before the current
    // "new".
    QVERIFY(defaults().setString("note", QStringLiteral("old")));
    QVERIFY(defaults().setString("note", QStringLiteral("new")));
    launch();
    // Taken after launch(), so the start itself can read and write freely and the restore is the
    // write that has to wait.
    AnotherProgramsLock lock(m_store->path());
    QVERIFY(lock.isHeld());
    EarlierVersionsDialog *dialog = showVersionsWindow();
    QVERIFY(dialog);
    clickRestore(dialog);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("versionStatus"))->text(),
             QStringLiteral("Another program holds the notes file: this version is restored as "
                            "soon as it lets go."));
    lock.release();
    // Read from the file, through a connection of another program's.
    const QByteArray path = QFile::encodeName(m_store->path());
    const auto stored = [&path] {
        sqlite3 *other = nullptr;
        sqlite3_stmt *query = nullptr;
        QByteArray value;
        // The value is set only if opening, preparing and stepping all succeed. After a failure it
        // stays empty, which matches neither "old" nor "new", so a failed read cannot pass for a
        // result.
        if (sqlite3_open_v2(path.constData(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(other, "SELECT value FROM defaults WHERE key = 'note'", -1, &query,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            value = reinterpret_cast<const char *>(sqlite3_column_text(query, 0));
        // The query goes before the connection, because sqlite3_close() refuses while a statement
        // is still open. Both calls accept null, so this also holds when an earlier step failed.
        sqlite3_finalize(query);
        sqlite3_close(other);
        return value;
    };
    // Letting go of the lock does not write anything by itself: the retry runs from the event
    // loop, which has not turned since, so the file still holds "new".
    QCOMPARE(stored(), QByteArray("new"));
    QTRY_COMPARE_WITH_TIMEOUT(stored(), QByteArray("old"), 5000);
}

// The window open on the note stored its text behind the lock, before the
// restore: once both are in, it shows the restored text, and closing it
// must not put its own back. Typing since is the user's newest text: it stays.
void tst_AppDelegate::restoreHeldUpByALockIsNotUndoneByTheOpenWindow_data()
{
    QTest::addColumn<QString>("typedWhileWaiting");
    QTest::addColumn<QString>("shownAndStored");
    QTest::newRow("nothing typed") << QString() << QStringLiteral("old");
    // The typing lands behind the text on screen, so "new" and "!" give "new!", and that must
    // outlast the restored "old" in the editor.
    QTest::newRow("typed while waiting") << QStringLiteral("!") << QStringLiteral("new!");
}

void tst_AppDelegate::restoreHeldUpByALockIsNotUndoneByTheOpenWindow()
{
    QFETCH(QString, typedWhileWaiting);
    QFETCH(QString, shownAndStored);
    QVERIFY(defaults().setBool("windowed", true));
    QVERIFY(defaults().setString("note", QStringLiteral("old")));
    QVERIFY(defaults().setString("note", QStringLiteral("new")));
    launch(std::make_unique<RecoveryStore>(m_store->dir.filePath(QStringLiteral("state"))));
    leftClick();
    QVERIFY(m_delegate->controller());
    NoteView *text = m_delegate->controller()->editor()->noteView();
    QCOMPARE(text->noteText(), QStringLiteral("new"));
    AnotherProgramsLock lock(m_store->path());
    QVERIFY(lock.isHeld());
    EarlierVersionsDialog *dialog = showVersionsWindow();
    QVERIFY(dialog);
    clickRestore(dialog);
    // With the empty string of the first row this presses no key at all.
    QTest::keyClicks(text, typedWhileWaiting);
    lock.release();
    // The restored text is stored first in both rows, even when the user typed meanwhile; the
    // typing follows when the window closes.
    QTRY_COMPARE_WITH_TIMEOUT(defaults().stringForKey("note"), QStringLiteral("old"), 5000);
    QCOMPARE(text->noteText(), shownAndStored);
    // The window says so, and lists the text the restore replaced.
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("versionStatus"))
                ->text()
                .startsWith(QStringLiteral("Restored the version of ")));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("versionList"));
    // The restore added "new" to the "old" that was listed before, which makes 2. The window's own
    // store of an unchanged text must not have added another.
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" — new")));
    m_delegate->controller()->close();
    // With nothing typed, closing must leave "old" in place; with typing, it must now store "new!"
    // over it.
    QCOMPARE(defaults().stringForKey("note"), shownAndStored);
    delete dialog;
}

// The note closed with typing while the lock held it: that typing went in
// before the restore and is the newest version now, no typing left to
// recover below the restored text.
void tst_AppDelegate::restoreHeldUpByALockLeavesNoTypingToRecover()
{
    QVERIFY(defaults().setString("note", QStringLiteral("old")));
    QVERIFY(defaults().setString("note", QStringLiteral("new")));
    launch(std::make_unique<RecoveryStore>(m_store->dir.filePath(QStringLiteral("state"))));
    leftClick();
    QTest::keyClicks(popoverEditor()->noteView(), QStringLiteral("!"));
    AnotherProgramsLock lock(m_store->path());
    QVERIFY(lock.isHeld());
    EarlierVersionsDialog *dialog = showVersionsWindow(); // closes the note
    QVERIFY(dialog);
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("versionList"));
    // The text "new!" is still waiting for the lock and "new" is still the current one, so "old"
    // is the single version listed.
    QCOMPARE(list->count(), 1);
    clickRestore(dialog);
    lock.release();
    QTRY_COMPARE_WITH_TIMEOUT(defaults().stringForKey("note"), QStringLiteral("old"), 5000);
    const std::vector<NoteVersions::Version> versions = m_store->notepad->versions().versionsOf(1);
    // The waiting writes go in by order: "new!" makes "new" a version, then the restore of "old"
    // makes "new!" one. With the first "old" that gives 3, the newest in front.
    QCOMPARE(versions.size(), size_t(3));
    QCOMPARE(versions.front().preview, QStringLiteral("new!"));
    delete dialog;
    leftClick();
    // If the typing had been left in the recovery file, the note would open with "new!" and undo
    // the restore.
    QCOMPARE(popoverEditor()->noteView()->noteText(), QStringLiteral("old"));
}

// Typing kept from a crash that took the note back to its last version
// ("AB" back to "A") is the user's newest text, not a text stored before.
void tst_AppDelegate::typingBackToTheLastVersionIsStoredOnceALockGoes()
{
    QVERIFY(defaults().setString("note", QStringLiteral("A")));
    QVERIFY(defaults().setString("note", QStringLiteral("AB")));
    const QString state = m_store->dir.filePath(QStringLiteral("state"));
    // Says that "A" was typed over a stored "AB". Since "A" is also the version before "AB", a
    // check that only looks for the text among the versions would take it as stored already and
    // drop it.
    QVERIFY(RecoveryStore(state).write(1, QStringLiteral("A"), QStringLiteral("AB")));
    launch(std::make_unique<RecoveryStore>(state));
    {
        // Any write that waits for a lock; once it is in, kept typing is stored.
        AnotherProgramsLock lock(m_store->path());
        QVERIFY(lock.isHeld());
        // The write is refused at once because of the lock and is left waiting. The lock goes at
        // the end of this block, and the retry that follows also stores the kept typing.
        QVERIFY(!m_store->notepad->setWindowed(true));
    }
    QTRY_COMPARE_WITH_TIMEOUT(defaults().stringForKey("note"), QStringLiteral("A"), 5000);
    QVERIFY(!QFile::exists(RecoveryStore(state).fileFor(1)));
}

// The notes file written again (removed by another program) or replaced
// while the window is open: the version listed is gone, and its id may name
// another note's version in the file there now.
void tst_AppDelegate::restoreOfAVersionGoneTouchesNoNote()
{
    QVERIFY(defaults().setString("note", QStringLiteral("A1 shopping list")));
    QVERIFY(defaults().setString("note", QStringLiteral("A2")));
    QVERIFY(defaults().setString("note-2", QStringLiteral("B2")));
    launch();
    EarlierVersionsDialog *dialog = showVersionsWindow();
    QVERIFY(dialog);
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("versionList"));
    QCOMPARE(list->count(), 1);
    // Empties the version table and puts a version of note 2 under the very id that the window
    // lists for note 1. A restore that went by the id alone would bring "B1 work" into one of the
    // notes.
    const QByteArray reuse = "DELETE FROM note_versions; INSERT INTO note_versions VALUES(" +
                             QByteArray::number(list->item(0)->data(Qt::UserRole).toLongLong()) +
                             ", 'note-2', 1000, 7, 'text', 'B1 work')";
    // Runs on the store's own connection, behind the back of the open window, whose list therefore
    // stays out of date until the click.
    QCOMPARE(sqlite3_exec(defaults().connection(), reuse.constData(), nullptr, nullptr, nullptr),
             SQLITE_OK);
    clickRestore(dialog);
    QCOMPARE(defaults().stringForKey("note-2"), QStringLiteral("B2"));
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("A2"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("versionStatus"))->text(),
             QStringLiteral("This version is gone: the notes file was changed since it was "
                            "listed. The note is as it was."));
    // After the refusal the list is read again, and note 1 has no versions left.
    QCOMPARE(list->count(), 0);
}

// The window stays open while five-note mode is switched on: asked for
// note 5 it lists and restores note 5, not the note it showed before.
void tst_AppDelegate::versionsWindowFollowsFiveNoteMode()
{
    QVERIFY(defaults().setString("note-5", QStringLiteral("five before")));
    QVERIFY(defaults().setString("note-5", QStringLiteral("five now")));
    launch();
    EarlierVersionsDialog *dialog = showVersionsWindow();
    QVERIFY(dialog);
    auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("noteChoice"));
    // The count is taken in three-note mode first, so the 5 further down shows that the open
    // window was refilled.
    QCOMPARE(choice->count(), 3);
    m_store->notepad->setUsesFiveNotes(true);
    QVERIFY(m_store->notepad->setCurrentNote(5));
    // A second call brings up the same window and must refresh it; the pointers found before are
    // used again below, so it may not be replaced by a new one.
    m_delegate->showEarlierVersions();
    QCOMPARE(choice->count(), 5);
    QCOMPARE(choice->currentText(), QStringLiteral("Note 5"));
    clickRestore(dialog);
    QCOMPARE(defaults().stringForKey("note-5"), QStringLiteral("five before"));
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("versionStatus"))
                ->text()
                .startsWith(QStringLiteral("Restored the version of ")));
}

// What a screen reader announces: a dialog, a named list of versions and
// preview (the version's text readable), the note choice labelled.
void tst_AppDelegate::versionsWindowIsNamedForScreenReaders()
{
    QVERIFY(defaults().setString("note-2", QStringLiteral("milk\neggs")));
    QVERIFY(defaults().setString("note-2", QStringLiteral("milk")));
    QVERIFY(defaults().setInteger("current-note", 2));
    launch();
    // The QPointer is what the guard below deletes through, so a dialog that is already gone is
    // not deleted twice.
    QPointer<EarlierVersionsDialog> dialog = showVersionsWindow();
    QVERIFY(dialog);
    const auto guard = qScopeGuard([&] { delete dialog; });
    const auto accessible = [&](const char *name) {
        return QAccessible::queryAccessibleInterface(
            dialog->findChild<QWidget *>(QLatin1String(name)));
    };
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(dialog.data());
    QCOMPARE(window->role(), QAccessible::Dialog);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Earlier Versions"));
    QAccessibleInterface *list = accessible("versionList");
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Earlier versions"));
    QAccessibleInterface *preview = accessible("versionPreview");
    QCOMPARE(preview->text(QAccessible::Name), QStringLiteral("Text of the selected version"));
    QVERIFY(preview->textInterface());
    // The preview must offer its text through the text interface, so a reader can go through it by
    // line or word. It holds "milk\neggs", the version before the current "milk".
    QCOMPARE(preview->textInterface()->text(0, preview->textInterface()->characterCount()),
             QStringLiteral("milk\neggs"));
    // The label has to be tied to the choice box, not just stand beside it; the relation is what
    // lets a reader announce "Versions of" when the box gets the focus.
    const auto labels = accessible("noteChoice")->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Versions of"));
}

void tst_AppDelegate::settingsCloseThePopoverAndOpenInFront()
{
    launch();
    leftClick();
    m_delegate->openSettings(nullptr);
    QVERIFY(!m_delegate->popover()->isShown());
    QPointer<SettingsWindowController> first = m_delegate->settingsWindowController();
    QVERIFY(first);
    QVERIFY(QTest::qWaitForWindowActive(first));
    QCOMPARE(first->windowTitle(), QStringLiteral("Scrivlet Settings"));
    QVERIFY(!(first->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    QCOMPARE(first->minimumSize(), first->maximumSize()); // not resizable

    m_delegate->openSettings(nullptr);
    QPointer<SettingsWindowController> second = m_delegate->settingsWindowController();
    // A second request makes a new window and the delegate then points to that one. The earlier
    // one stays open and deletes itself when closed, which must not touch the newer one.
    QVERIFY(second && second != first);
    QVERIFY(first && first->isVisible()); // the earlier one stays
    QVERIFY(QTest::qWaitForWindowActive(second));
    first->close();
    QTRY_VERIFY(!first); // deletes itself
    QVERIFY(second);
}

// Settings changed while no note is open must show in the next popover, although an editor for it
// may have been built before the change.
void tst_AppDelegate::nextPopoverFollowsTheSettings()
{
    launch();
    leftClick();
    QCOMPARE(m_delegate->popover()->size(), QSize(400, 300));
    m_delegate->openSettings(nullptr);
    SettingsViewController *panel = m_delegate->settingsWindowController()->contentViewController();
    control<QComboBox>(panel, "popupSizeButton")->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so it is sent by hand; without it the panel would store nothing.
    emit control<QComboBox>(panel, "popupSizeButton")->activated(2);
    control<QComboBox>(panel, "fontSizeButton")->setCurrentIndex(8);
    emit control<QComboBox>(panel, "fontSizeButton")->activated(8);
    m_delegate->settingsWindowController()->close();

    leftClick();
    QCOMPARE(m_delegate->popover()->size(), QSize(600, 400));
    QCOMPARE(popoverEditor()->noteView()->font().pointSizeF(), 16.0);
}

// A shortcut stored by an earlier run must work from the start without the settings window being
// opened, and it must do what a left click does in either mode.
void tst_AppDelegate::storedShortcutTogglesFromLaunch()
{
    GlobalKeybindPreferences keybinding;
    keybinding.command = keybinding.option = true;
    keybinding.carbonFlags = 0x900;
    keybinding.characters = QStringLiteral("k");
    keybinding.keyCode = 45;
    QVERIFY(m_store->notepad->saveKeybinding(keybinding));
    launch();
    QVERIFY(m_delegate->hotKey());
    QCOMPARE(m_hotKeys->liveCount(), 1);

    QVERIFY(m_hotKeys->press(45, kCtrlAlt));
    QVERIFY(!m_delegate->popover()->isShown()); // queued, not run inside the key handling
    QTRY_VERIFY(m_delegate->popover()->isShown());
    // Two quick presses queue two toggles: closed, then open again... and closed.
    m_hotKeys->press(45, kCtrlAlt);
    // The popover is open before these two presses, so they close it and open it again.
    m_hotKeys->press(45, kCtrlAlt);
    // A fixed wait, since the popover is shown before and after the two toggles: a QTRY would
    // succeed at once, before either of them had run.
    QTest::qWait(50);
    QVERIFY(m_delegate->popover()->isShown());
    m_hotKeys->press(45, kCtrlAlt);
    QTRY_VERIFY(!m_delegate->popover()->isShown());
    QCOMPARE(m_statusItem->m_menuPopUps, 0); // the shortcut never opens the menu

    // In windowed mode it opens the window.
    QVERIFY(defaults().setBool("windowed", true));
    m_hotKeys->press(45, kCtrlAlt);
    QTRY_VERIFY(m_delegate->controller() && m_delegate->controller()->isVisible());
}

void tst_AppDelegate::noOrUndecodableShortcutRegistersNothing_data()
{
    QTest::addColumn<QByteArray>("stored"); // null: nothing stored
    QTest::newRow("nothing stored") << QByteArray();
    QTest::newRow("does not decode") << QByteArray(R"({"keyCode":45})");
}

void tst_AppDelegate::noOrUndecodableShortcutRegistersNothing()
{
    QFETCH(QByteArray, stored);
    if (!stored.isNull())
        QVERIFY(defaults().setData("keybinding", stored));
    launch();
    QVERIFY(!m_delegate->hotKey());
    QCOMPARE(m_hotKeys->liveCount(), 0);
    // A record that does not decode is ignored but kept as it is, so the start must not overwrite
    // or delete it.
    if (!stored.isNull())
        QCOMPARE(defaults().dataForKey("keybinding"), stored);
}

// A combination held by another program still gives a hotKey() object, marked as refused, so the
// settings can explain why it does nothing. Registering it again once it is free must clear that
// state.
void tst_AppDelegate::refusedShortcutIsKeptButNeverFires()
{
    launch();
    m_hotKeys->m_refuse.append(qMakePair(45u, kCtrlAlt));
    GlobalKeybindPreferences record;
    record.keyCode = 45;
    record.carbonFlags = 0x900;
    record.characters = QStringLiteral("k");
    m_delegate->registerShortcut(record);
    QVERIFY(m_delegate->hotKey());
    QVERIFY(m_delegate->hotKey()->isRefused());
    QVERIFY(!m_hotKeys->press(45, kCtrlAlt));
    // The settings window does not say that it works.
    QCOMPARE(m_delegate->shortcutRoute(),
             QStringLiteral("Another program holds Ctrl+Alt+K, so it does nothing here: record "
                            "another combination."));
    m_hotKeys->m_refuse.clear();
    m_delegate->registerShortcut(record);
    QCOMPARE(m_delegate->shortcutRoute(), QStringLiteral("fake route"));
}

// Recording first lets go of the old shortcut, so pressing it while the panel listens cannot
// toggle the note. The new one takes its place, and clearing removes it from the hot keys and from
// the store.
void tst_AppDelegate::recorderReplacesAndClearsTheRegistration()
{
    launch();
    GlobalKeybindPreferences old;
    old.keyCode = 45;
    old.carbonFlags = 0x900;
    m_delegate->registerShortcut(old);
    m_delegate->openSettings(nullptr);
    SettingsViewController *panel = m_delegate->settingsWindowController()->contentViewController();
    panel->registerShortcutWithSender(nullptr);
    QVERIFY(!m_delegate->hotKey()); // recording: nothing registered
    QVERIFY(!m_hotKeys->press(45, kCtrlAlt));
    // The 44 after the modifiers is the native scan code. It becomes the key code of the shortcut,
    // which is why the press two lines below the count uses 44 and not Qt::Key_J.
    QVERIFY(panel->keyDown(QKeyEvent(QEvent::KeyPress, Qt::Key_J, Qt::MetaModifier, 44, 0, 0x40)));
    QVERIFY(m_delegate->hotKey());
    QCOMPARE(m_hotKeys->liveCount(), 1);
    QVERIFY(!m_hotKeys->press(45, kCtrlAlt));
    QVERIFY(m_hotKeys->press(44, Qt::MetaModifier));
    QTRY_VERIFY(m_delegate->popover()->isShown());

    panel->unregisterShortcutWithSender(nullptr);
    QVERIFY(!m_delegate->hotKey());
    QCOMPARE(m_hotKeys->liveCount(), 0);
    QVERIFY(!defaults().contains("keybinding"));
}

void tst_AppDelegate::gnomeShortcutFollowsTheOpenSettings()
{
    // GNOME on Wayland: no grab, no portal; GNOME's own shortcuts in memory.
    auto owned = std::make_unique<FakeDesktopSettings>();
    // The reference is taken before the fake moves into the DesktopBinding, so the test can still
    // read and change GNOME's settings through it.
    FakeDesktopSettings &gnome = *owned;
    gnome.declareGnomeMediaKeys();
    launch({},
           std::make_unique<DesktopBinding>(DesktopBinding::Desktop::Gnome,
                                            QStringLiteral("/usr/bin/scrivlet"), std::move(owned)));
    m_hotKeys->m_needsDesktopBinding = true;
    const QString entry = QStringLiteral(
        "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/scrivlet/");
    // Reads the binding of the program's own entry; value(0) gives an empty string when the entry
    // has none.
    const auto bound = [&gnome, &entry] {
        return gnome
            .strings(
                QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding"),
                entry, QStringLiteral("binding"))
            .value(0);
    };
    m_delegate->openSettings(nullptr);
    SettingsViewController *panel = m_delegate->settingsWindowController()->contentViewController();
    auto *route = panel->findChild<QLabel *>(QStringLiteral("shortcutRouteLabel"));
    auto *add = panel->findChild<QPushButton *>(QStringLiteral("addToDesktopButton"));
    auto *copy = panel->findChild<QPushButton *>(QStringLiteral("copyLineButton"));
    // isVisibleTo() asks whether the button would show inside the panel, so the answer does not
    // depend on the window being on screen already.
    QVERIFY(!add->isVisibleTo(panel)); // nothing recorded yet
    QVERIFY(!copy->isVisibleTo(panel));

    panel->registerShortcutWithSender(nullptr);
    QVERIFY(panel->keyDown(QKeyEvent(QEvent::KeyPress, Qt::Key_K,
                                     Qt::ControlModifier | Qt::AltModifier, 45, 0, 0x0c)));
    QVERIFY(add->isVisibleTo(panel));
    // Recording alone must leave GNOME's settings untouched; the first write comes with the click
    // on the button.
    QCOMPARE(gnome.writes, 0);
    add->click();
    QCOMPARE(bound(), QStringLiteral("<Control><Alt>k"));
    QVERIFY(!add->isVisibleTo(panel));
    QVERIFY(route->text().startsWith(QStringLiteral("Ctrl+Alt+K shows and hides the note")));

    // Changed in GNOME's Settings while the window is open: it says so at once.
    QVERIFY(gnome.setString(
        QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding"), entry,
        QStringLiteral("binding"), QStringLiteral("<Super>n")));
    QVERIFY(route->text().contains(QStringLiteral("<Super>n")));

    // Recording another combination moves the entry; Clear takes it out.
    panel->registerShortcutWithSender(nullptr);
    // The entry's keys are taken out as soon as recording starts, so GNOME does not act on the old
    // combination while the new one is pressed.
    QCOMPARE(bound(), QString());
    QVERIFY(panel->keyDown(QKeyEvent(QEvent::KeyPress, Qt::Key_J,
                                     Qt::ControlModifier | Qt::AltModifier, 44, 0, 0x0c)));
    // Once the entry has been added, a new combination goes into it directly, without a second
    // click on the button.
    QCOMPARE(bound(), QStringLiteral("<Control><Alt>j"));
    control<QPushButton>(panel, QStringLiteral("clearButton"))->click();
    QCOMPARE(gnome.strings(QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"), {},
                           QStringLiteral("custom-keybindings")),
             QStringList());
}

void tst_AppDelegate::swayLineIsCopied()
{
    // No desktop settings are passed for Sway: the program only offers a line to paste into the
    // configuration, so there is nothing for it to write to.
    launch({}, std::make_unique<DesktopBinding>(DesktopBinding::Desktop::Sway,
                                                QStringLiteral("/usr/bin/scrivlet"), nullptr));
    m_hotKeys->m_needsDesktopBinding = true;
    m_delegate->openSettings(nullptr);
    SettingsViewController *panel = m_delegate->settingsWindowController()->contentViewController();
    auto *copy = panel->findChild<QPushButton *>(QStringLiteral("copyLineButton"));
    QVERIFY(!copy->isVisibleTo(panel)); // no keys, no line
    panel->registerShortcutWithSender(nullptr);
    QVERIFY(panel->keyDown(QKeyEvent(QEvent::KeyPress, Qt::Key_K,
                                     Qt::ControlModifier | Qt::AltModifier, 45, 0, 0x0c)));
    QVERIFY(copy->isVisibleTo(panel));
    QVERIFY(
        !panel->findChild<QPushButton *>(QStringLiteral("addToDesktopButton"))->isVisibleTo(panel));
    copy->click();
    // Alt appears as Mod1 in the line, and the command ends in --toggle, so that Sway starts the
    // program just to show or hide the note.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("bindsym Ctrl+Mod1+k exec /usr/bin/scrivlet --toggle"));
    QCOMPARE(copy->text(), QStringLiteral("Copied"));
}

// A damaged notes file and typing left from a crash are both found at the same start. They must
// come in one message, and the typing must still show although the store is now a fresh one.
void tst_AppDelegate::startProblemsAreToldOnceTheIconIsUp()
{
    const QString state = m_store->dir.filePath(QStringLiteral("state"));
    // The typing is recorded over the default text because that is what note 1 will hold in the
    // fresh store.
    QVERIFY(RecoveryStore(state).write(1, QStringLiteral("typed before the crash"),
                                       NoteTexts::defaultTextForKey(QStringLiteral("note"))));
    // Both are closed before the file is overwritten, so that no open connection writes to it or
    // reads the old pages.
    m_store->notepad.reset();
    m_store->defaults.reset();
    QFile damaged(m_store->path());
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Fills the file with 1500 bytes of plain text (15 bytes, 100 times), which is not an SQLite
    // file, so opening it again moves it aside.
    damaged.write(QByteArray("not a database\n").repeated(100));
    damaged.close();
    m_store->reopen();
    launch(std::make_unique<RecoveryStore>(state));
    QVERIFY(m_statusItem->m_messages.isEmpty());      // not before the icon is docked
    QTRY_COMPARE(m_statusItem->m_messages.size(), 1); // one message, both things in it
    const QString message = m_statusItem->m_messages.first();
    QVERIFY(message.contains(m_store->defaults->movedAsidePath()));
    QVERIFY(message.contains(u"typed last in note 1"));
    leftClick();
    QCOMPARE(popoverEditor()->noteView()->toPlainText(), QStringLiteral("typed before the crash"));
    QCOMPARE(m_statusItem->m_messages.size(), 1);
}

// Two failed closings in a row must not bring the same message twice, and the text must stay
// available until the disk takes it again.
void tst_AppDelegate::refusedWritesAreToldOnce()
{
    launch(std::make_unique<RecoveryStore>(m_store->dir.filePath(QStringLiteral("state"))));
    // Lets the icon settle first, because messages are held back right after the start.
    QTest::qWait(600); // docked
    leftClick();
    // Each line has 80 bytes, so 1024 of them make 81920, more than the limit of 65536 set below.
    // Neither the database nor the recovery file can then take the text.
    const QString typed = (QString(79, u'z') + u'\n').repeated(1024);
    popoverEditor()->noteView()->setPlainText(typed);
    limitFileSize(64 * 1024);
    leftClick(); // closing stores, which the store refuses
    leftClick();
    QCOMPARE(popoverEditor()->noteView()->toPlainText(), typed); // not lost meanwhile
    leftClick();
    // Lifted before the messages are counted, and needed for the last close, which has to succeed.
    limitFileSize(RLIM_INFINITY);
    // The store's refusal, and the typing's (the same full disk), each once.
    QCOMPARE(m_statusItem->m_messages.size(), 2);
    // The store's message is the one that names the notes file, which tells it from the message
    // about the kept typing.
    const QStringList store = m_statusItem->m_messages.filter(m_store->path());
    QCOMPARE(store.size(), 1);
    QVERIFY(store.first().contains(u"stays in the editor"));
    QCOMPARE(
        m_statusItem->m_messages.filter(u"so a crash before a note closes would lose it").size(),
        1);
    // Opens the note with the refused text and closes it again; the text must go in this time
    // without any further message.
    leftClick();
    leftClick(); // stored now
    QCOMPARE(defaults().stringForKey("note"), typed);
    QCOMPARE(m_statusItem->m_messages.size(), 2);
}

// Another process holding the write lock: the closing note is refused at
// once (no freeze), kept, and stored by a later turn of the loop once the lock goes.
void tst_AppDelegate::lockedStoreIsTriedAgainFromTheEventLoop()
{
    const QString state = m_store->dir.filePath(QStringLiteral("state"));
    QVERIFY(m_store->notepad->saveNoteText(1, QStringLiteral("stored")));
    launch(std::make_unique<RecoveryStore>(state));
    leftClick();
    // Moves the caret to the end of the note, so the typing follows "stored".
    QTest::keyClick(popoverEditor()->noteView(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(popoverEditor()->noteView(), QStringLiteral(" typed"));

    AnotherProgramsLock lock(m_store->path());
    QVERIFY(lock.isHeld());
    leftClick(); // closes it; the store refuses the text
    QVERIFY(!m_delegate->popover()->isShown());
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("stored"));
    // While the store refuses the text, the recovery file is its only copy on disk, so it must be
    // there as soon as the note has closed.
    QVERIFY(QFile::exists(RecoveryStore(state).fileFor(1)));

    lock.release();
    QTRY_COMPARE_WITH_TIMEOUT(defaults().stringForKey("note"), QStringLiteral("stored typed"),
                              6000);
    // Checked without waiting: by the time the text is seen in the store, the recovery file has to
    // be gone, or the next start would offer typing that is already stored.
    QVERIFY(!QFile::exists(RecoveryStore(state).fileFor(1)));
}

void tst_AppDelegate::windowsCloseFromTheKeyboard_data()
{
    QTest::addColumn<bool>("settings"); // the settings window, else the windowed note
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("note window, Escape") << false << int(Qt::Key_Escape) << 0;
    QTest::newRow("note window, Ctrl+W") << false << int(Qt::Key_W) << int(Qt::ControlModifier);
    QTest::newRow("settings, Escape") << true << int(Qt::Key_Escape) << 0;
    QTest::newRow("settings, Ctrl+W") << true << int(Qt::Key_W) << int(Qt::ControlModifier);
}

void tst_AppDelegate::windowsCloseFromTheKeyboard()
{
    QFETCH(bool, settings);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Either window may delete itself on closing. The QPointer then turns null, and the check
    // below takes that as closed, the same as hidden.
    QPointer<QWidget> window;
    if (settings) {
        launch();
        m_delegate->openSettings(nullptr);
        window = m_delegate->settingsWindowController();
    } else {
        QVERIFY(defaults().setBool("windowed", true));
        launch();
        leftClick();
        window = m_delegate->controller();
        m_delegate->controller()->editor()->noteView()->setPlainText(QStringLiteral("typed"));
    }
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The key goes to the widget with the focus, as a real one does, so a text field that
    // swallowed Escape or Ctrl+W would make the test fail. The window itself gets it when nothing
    // has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(),
                    Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!window || !window->isVisible());
    if (!settings)
        QCOMPARE(defaults().stringForKey("note"), QStringLiteral("typed"));
}

// The moc file is included after this because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(tst_AppDelegate)
#include "tst_AppDelegate.moc"
