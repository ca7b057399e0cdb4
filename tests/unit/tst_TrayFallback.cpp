// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeHotKeyCenter.h"
#include "FakeLoginItems.h"
#include "FakeStatusItem.h"
#include "TestSupport.h"

#include "editor/MainViewController.h"
#include "platform/gui/Popover.h"
#include "shell/AppDelegate.h"
#include "shell/EditorWindow.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// What a desktop that shows no tray icons gets: the note in a window with a
// hint after a start by the user, one notification after a start at login.
class tst_TrayFallback : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startWithoutTray_data();
    void startWithoutTray();
    void trayArrivingTakesTheHintAway();
    void dismissedHintStaysAway();
    void openingAgainUsesTheWindowFocused();
    void openingAgainKeepsTheWindowsSize();

private:
    void launch(bool inTray, bool atLogin)
    {
        auto statusItem = std::make_unique<FakeStatusItem>();
        statusItem->m_inTray = inTray;
        m_statusItem = statusItem.get();
        m_delegate = std::make_unique<AppDelegate>(
            *m_store->defaults,
            PlatformServices{std::move(statusItem), std::make_unique<FakeHotKeyCenter>(),
                             std::make_unique<FakeLoginItems>(), &m_running});
        m_delegate->setLaunchedAtLogin(atLogin);
        m_delegate->applicationDidFinishLaunching();
    }
    // The window the fallback opened, once it is on screen (the tray has
    // about two seconds to show the icon first); null if none came.
    EditorWindow *waitForWindow()
    {
        (void)QTest::qWaitFor(
            [this] { return m_delegate->controller() && m_delegate->controller()->isVisible(); },
            5000);
        EditorWindow *window = m_delegate->controller();
        return window && window->isVisible() ? window : nullptr;
    }
    QWidget *hint() const
    {
        EditorWindow *window = m_delegate->controller();
        return window ? window->findChild<QWidget *>(QStringLiteral("noTrayHint")) : nullptr;
    }

    std::unique_ptr<TempStore> m_store;
    FakeStatusItem *m_statusItem = nullptr;
    FakeRunningApplications m_running;
    std::unique_ptr<AppDelegate> m_delegate;
};

void tst_TrayFallback::init()
{
    m_store = std::make_unique<TempStore>();
}

void tst_TrayFallback::cleanup()
{
    m_delegate.reset();
    m_store.reset();
}

void tst_TrayFallback::startWithoutTray_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<bool>("atLogin");
    QTest::addColumn<bool>("windowExpected");
    QTest::addColumn<int>("notifications");
    QTest::newRow("no tray, started by the user") << false << false << true << 0;
    QTest::newRow("no tray, started at login") << false << true << false << 1;
    QTest::newRow("a tray, started by the user") << true << false << false << 0;
    QTest::newRow("a tray, started at login") << true << true << false << 0;
}

void tst_TrayFallback::startWithoutTray()
{
    QFETCH(bool, inTray);
    QFETCH(bool, atLogin);
    QFETCH(bool, windowExpected);
    QFETCH(int, notifications);
    launch(inTray, atLogin);
    QTest::qWait(2600);
    EditorWindow *window = m_delegate->controller();
    QCOMPARE(window && window->isVisible(), windowExpected);
    QVERIFY(!m_delegate->popover()->isShown());
    QCOMPARE(m_statusItem->m_notifications.size(), notifications);
    if (notifications)
        QVERIFY(m_statusItem->m_notifications.constFirst().contains(
            QStringLiteral("this desktop shows no tray icons")));
    if (!windowExpected)
        return;
    QVERIFY(hint() && hint()->isVisible());
    auto *text = hint()->findChild<QLabel *>(QStringLiteral("noTrayHintText"));
    QVERIFY(text->text().contains(QStringLiteral("application menu")));
    // The way to Settings it names is one this window has (it has no ⋯ button).
    QVERIFY(text->text().contains(QStringLiteral("in Settings (Ctrl+,)")));
    // Heard on the button a screen reader reaches from the text (Shift+Tab).
    const QString heard = QAccessible::queryAccessibleInterface(
                              hint()->findChild<QPushButton *>(QStringLiteral("dismissNoTrayHint")))
                              ->text(QAccessible::Description);
    QVERIFY2(heard.startsWith(QStringLiteral("This desktop shows no tray icons, so Scrivlet has "
                                             "no icon. Open the note from the application menu")),
             qPrintable(heard));
    QCOMPARE(heard, text->text());
    QVERIFY(window->editor()->isViewLoaded());
    // The stored mode is the user's: a fallback window is not windowed mode.
    QVERIFY(!m_store->defaults->boolForKey("windowed"));
}

void tst_TrayFallback::trayArrivingTakesTheHintAway()
{
    launch(false, false);
    EditorWindow *window = waitForWindow();
    QVERIFY(window && hint());
    m_statusItem->m_inTray = true;
    QTRY_VERIFY_WITH_TIMEOUT(!hint(), 3000);
    QVERIFY(window->isVisible()); // the user's window stays
    // With the icon docked, a click on it shows the note under it again.
    m_statusItem->click(StatusItem::Click::Left);
    QVERIFY(m_delegate->popover()->isShown());
}

void tst_TrayFallback::dismissedHintStaysAway()
{
    launch(false, false);
    QVERIFY(waitForWindow());
    auto *dismiss = hint()->findChild<QPushButton *>(QStringLiteral("dismissNoTrayHint"));
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QTRY_VERIFY(!hint());
    m_delegate->togglePopoverWithSender(nullptr); // closes the window
    m_delegate->showEditor();                     // the menu entry opens it again
    QVERIFY(waitForWindow());
    QVERIFY(!hint());
}

void tst_TrayFallback::openingAgainUsesTheWindowFocused()
{
    launch(false, false);
    EditorWindow *window = waitForWindow();
    QVERIFY(window);
    window->close();
    QTRY_VERIFY(!window->isVisible());
    // The application menu's entry (a second start) and its toggle action.
    m_delegate->showEditor();
    window = waitForWindow();
    QVERIFY(window && QTest::qWaitForWindowActive(window));
    QVERIFY(hint());
    QVERIFY(!m_delegate->popover()->isShown());
    m_delegate->shortcutHandler();
    QTRY_VERIFY(!m_delegate->controller() || !m_delegate->controller()->isVisible());
    m_delegate->shortcutHandler();
    QTRY_VERIFY(m_delegate->controller() && m_delegate->controller()->isVisible());
    QVERIFY(!m_delegate->popover()->isShown());
}

void tst_TrayFallback::openingAgainKeepsTheWindowsSize()
{
    launch(false, false);
    EditorWindow *window = waitForWindow();
    QVERIFY(window && hint());
    const QSize first = window->size();
    const QSize note = window->editor()->size();
    QCOMPARE(first.width(), 400);
    QVERIFY(note.height() >= 300);
    for (int opening = 2; opening <= 3; ++opening) {
        window->close();
        QTRY_VERIFY(!window->isVisible());
        m_delegate->showEditor();
        window = waitForWindow();
        QVERIFY(window && hint());
        QCOMPARE(window->size(), first);
        QCOMPARE(window->editor()->size(), note);
    }
}

QTEST_MAIN(tst_TrayFallback)
#include "tst_TrayFallback.moc"
