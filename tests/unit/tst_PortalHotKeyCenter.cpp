// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeHotKeyCenter.h"
#include "FakePortal.h"
#include "FakeStatusItem.h"
#include "TestSupport.h"

#include "platform/gui/HotKey.h"
#include "platform/gui/Popover.h"
#include "platform/gui/PortalHotKeyCenter.h"
#include "shell/AppDelegate.h"

#include <QTest>

namespace {
// Used by the tests that need a plain combination: its trigger reads CTRL+ALT+k and the route's
// description spells it Ctrl+Alt+K. The rows of trigger() pass 0 as the last number and still
// expect full triggers, so the text comes from the modifiers and the character.
const KeyCombination kCtrlAltK{Qt::ControlModifier | Qt::AltModifier, QStringLiteral("k"), 45};
} // namespace

// Runs on a private session bus (dbus-run-session): the portal is a fake.
class tst_PortalHotKeyCenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void trigger_data();
    void trigger();
    void bindsOneSessionAndFiresOnActivated();
    void newRecordingRebinds();
    void restartedPortalBindsAgain();
    void whatTheDesktopBoundIsSaid_data();
    void whatTheDesktopBoundIsSaid();
    void keyAssignedLaterIsSaid();
    void absentPortalFallsBack();
    void errorReplyFallsBack_data();
    void errorReplyFallsBack();
    void activatedTogglesTheEditor();
};

void tst_PortalHotKeyCenter::initTestCase()
{
    // QSKIP in initTestCase() skips the whole class, so a machine without a session bus reports a
    // skip and not a row of failures.
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("needs a session bus: run under dbus-run-session");
}

void tst_PortalHotKeyCenter::trigger_data()
{
    // Held as int in the table and cast back to Qt::KeyboardModifiers in trigger().
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Ctrl+Alt+K") << int(Qt::ControlModifier | Qt::AltModifier) << "k"
                                << "CTRL+ALT+k";
    // The modifiers come out in a fixed order, whatever the key: CTRL before ALT or SHIFT, and ALT
    // before LOGO in the last row. Function keys keep their capital, while a letter stays small as
    // in the row above.
    QTest::newRow("Ctrl+Shift+F5") << int(Qt::ControlModifier | Qt::ShiftModifier) << "F5"
                                   << "CTRL+SHIFT+F5";
    QTest::newRow("Super+Space") << int(Qt::MetaModifier) << "Space"
                                 << "LOGO+space";
    // Without modifiers there is no prefix and no plus sign, just the key, and Qt's short "Esc"
    // has to become the full keysym name.
    QTest::newRow("Escape alone") << 0 << "Esc"
                                  << "Escape";
    // The portal takes xkb's keysym names: a character by its name.
    QTest::newRow("punctuation") << int(Qt::ControlModifier | Qt::AltModifier) << ","
                                 << "CTRL+ALT+comma";
    // A character may also be given by its code point, as U and at least four hex digits: & is
    // 0x26, padded to U0026. The comma above and the Cyrillic letter below go by name instead.
    QTest::newRow("AZERTY's 1 key") << int(Qt::ControlModifier | Qt::AltModifier) << "&"
                                    << "CTRL+ALT+U0026";
    QTest::newRow("German u umlaut") << int(Qt::ControlModifier | Qt::AltModifier)
                                     << QStringLiteral("\u00fc") << "CTRL+ALT+U00FC";
    QTest::newRow("Cyrillic el") << int(Qt::AltModifier | Qt::MetaModifier)
                                 << QStringLiteral("\u043b") << "ALT+LOGO+Cyrillic_el";
}

void tst_PortalHotKeyCenter::trigger()
{
    QFETCH(int, modifiers);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(PortalHotKeyCenter::trigger({Qt::KeyboardModifiers(modifiers), key, 0}), expected);
}

void tst_PortalHotKeyCenter::bindsOneSessionAndFiresOnActivated()
{
    FakePortal portal(QStringLiteral("portal-a"));
    QVERIFY(portal.isOwned());
    PortalHotKeyCenter center(QStringLiteral("org.scrivlet.Scrivlet"));
    int fired = 0;
    auto hotKey = center.registerHotKey(kCtrlAltK, QStringLiteral("⌥⌘K"));
    hotKey->setKeyDownHandler([&] { ++fired; });
    // Registering only starts the exchange over the bus. The retrying compare runs the event loop
    // until the bind arrives, and the handler set above is in place well before any activation.
    QTRY_COMPARE(portal.triggers, QStringList{QStringLiteral("CTRL+ALT+k")});
    QCOMPARE(portal.sessions.size(), 1);
    QCOMPARE(portal.registeredAppId, QStringLiteral("org.scrivlet.Scrivlet"));
    // The order matters: the app id is registered before the session is made, and shortcuts can
    // only be bound to a session that exists. Just the first three calls are compared, so later
    // ones do not disturb the test.
    QCOMPARE(portal.calls.mid(0, 3),
             (QStringList{QStringLiteral("Register"), QStringLiteral("CreateSession"),
                          QStringLiteral("BindShortcuts")}));
    QCOMPARE(portal.shortcutIds, QStringList{QStringLiteral("toggle")});

    // Two activations that must not count, one with a foreign shortcut id and one for a foreign
    // session, go out ahead of the real one. If either were let through, fired would pass 1.
    portal.activate(portal.sessions[0], QStringLiteral("another"));
    portal.activate(portal.sessions[0] + QStringLiteral("x"));
    portal.activate(portal.sessions[0]);
    QTRY_COMPARE(fired, 1);
    // QTRY_COMPARE stops as soon as fired is 1, which a wrongly accepted first signal would also
    // reach. The wait lets the rest arrive, so the second compare sees the final count.
    QTest::qWait(50);
    QCOMPARE(fired, 1);
    QVERIFY(!center.hasFailed());
    QVERIFY(center.routeDescription().contains(QStringLiteral("portal")));
}

// A new combination binds again within the one session: the desktop's name
// for us (its shortcut group, after the session token) stays "scrivlet".
void tst_PortalHotKeyCenter::newRecordingRebinds()
{
    FakePortal portal(QStringLiteral("portal-b"));
    PortalHotKeyCenter center(QStringLiteral("org.scrivlet.Scrivlet"));
    auto first = center.registerHotKey(kCtrlAltK);
    QTRY_COMPARE(portal.triggers.size(), 1);
    int fired = 0;
    // Both hot keys exist for a moment. Releasing the first must neither close the session nor
    // unbind the key that the second has just taken over.
    auto second =
        center.registerHotKey({Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("j"), 44});
    second->setKeyDownHandler([&] { ++fired; });
    first.reset(); // released after the new one exists, as the recorder does
    QTRY_COMPARE(portal.triggers,
                 (QStringList{QStringLiteral("CTRL+ALT+k"), QStringLiteral("CTRL+SHIFT+j")}));
    QCOMPARE(portal.sessions.size(), 1);
    QVERIFY(portal.sessions[0].endsWith(QStringLiteral("/scrivlet")));
    // One entry for each bind: both went to the same session, so the new trigger replaced the old
    // one there and no second session was opened.
    QCOMPARE(portal.boundSessions, (QStringList{portal.sessions[0], portal.sessions[0]}));
    QVERIFY(portal.closedSessions.isEmpty());
    portal.activate(portal.sessions[0]);
    QTRY_COMPARE(fired, 1);

    // Cleared and recorded again: a new session, under the same token.
    second.reset();
    // With the last hot key gone nothing needs the session, so it is closed. Waiting for that here
    // keeps the next registration from overlapping with the closing, as the new session gets the
    // very same handle.
    QTRY_COMPARE(portal.closedSessions, QStringList{portal.sessions[0]});
    auto third = center.registerHotKey(kCtrlAltK);
    QTRY_COMPARE(portal.sessions.size(), 2);
    QCOMPARE(portal.sessions[1], portal.sessions[0]);
}

// A portal that ends (a crash, a restart of the user's services) takes our
// session and its keys along: the next one is given the shortcut again, and
// asked once more if it refuses at first.
void tst_PortalHotKeyCenter::restartedPortalBindsAgain()
{
    // On the heap, so that the portal can vanish in the middle of the test while the center and
    // its hot key live on.
    auto first = std::make_unique<FakePortal>(QStringLiteral("portal-e"));
    PortalHotKeyCenter center(QStringLiteral("org.scrivlet.Scrivlet"));
    int fired = 0;
    auto hotKey = center.registerHotKey(kCtrlAltK);
    hotKey->setKeyDownHandler([&] { ++fired; });
    QTRY_COMPARE(first->triggers, QStringList{QStringLiteral("CTRL+ALT+k")});
    // (Said once the portal's answer is in, which comes after it took the keys.)
    QTRY_VERIFY(center.routeDescription().startsWith(QStringLiteral("Ctrl+Alt+K goes through")));
    first.reset();
    // This means something only because the description was seen to say so before: checked without
    // that wait, it would pass at once on a center that had not bound yet.
    QTRY_VERIFY(!center.routeDescription().startsWith(QStringLiteral("Ctrl+Alt+K goes through")));

    // KDE's backend, which outlives the portal, still holds the session of
    // that name: the first asking is refused.
    FakePortal second(QStringLiteral("portal-f"));
    second.refuseSessions = 1;
    QTRY_COMPARE(second.triggers, QStringList{QStringLiteral("CTRL+ALT+k")});
    // The refused asking leaves no session behind; the one counted here comes from the repeated
    // asking.
    QCOMPARE(second.sessions.size(), 1);
    QTRY_VERIFY(center.routeDescription().startsWith(QStringLiteral("Ctrl+Alt+K goes through")));
    // The hot key was not registered again by the test, so the handler set before the restart has
    // to be the one that fires.
    second.activate(second.sessions[0]);
    QTRY_COMPARE(fired, 1);
    QVERIFY(!center.hasFailed());
}

void tst_PortalHotKeyCenter::whatTheDesktopBoundIsSaid_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("said");
    QTest::newRow("bound as asked (GNOME)")
        << int(FakePortal::BindAnswer::Echo)
        << "Ctrl+Alt+K goes through the desktop portal; your desktop's shortcut settings can "
           "change it.";
    QTest::newRow("nothing bound (KDE 5.27)")
        << int(FakePortal::BindAnswer::Empty)
        << "Your desktop did not accept Ctrl+Alt+K. Assign a key to Scrivlet's “Show or hide the "
           "note” in your desktop's shortcut settings (KDE: System Settings → Shortcuts).";
    QTest::newRow("another trigger bound")
        << int(FakePortal::BindAnswer::Other)
        << "Your desktop shows and hides the note with Meta+N (not Ctrl+Alt+K): change it in your "
           "desktop's shortcut settings, under Scrivlet's “Show or hide the note”.";
}

void tst_PortalHotKeyCenter::whatTheDesktopBoundIsSaid()
{
    QFETCH(int, answer);
    QFETCH(QString, said);
    FakePortal portal(QStringLiteral("portal-e%1").arg(answer));
    portal.bindAnswer = FakePortal::BindAnswer(answer);
    PortalHotKeyCenter center(QStringLiteral("org.scrivlet.Scrivlet"));
    int told = 0;
    // Set before registering, so that no change of the route can be missed. The test asks for at
    // least one call, not an exact number, since the description may pass through other states on
    // its way.
    center.setRouteChangedHandler([&] { ++told; });
    auto hotKey = center.registerHotKey(kCtrlAltK);
    QTRY_COMPARE(center.routeDescription(), said);
    QVERIFY(told >= 1);
}

// The user assigns the key in the desktop's settings later: ShortcutsChanged.
void tst_PortalHotKeyCenter::keyAssignedLaterIsSaid()
{
    FakePortal portal(QStringLiteral("portal-f"));
    portal.bindAnswer = FakePortal::BindAnswer::Empty;
    PortalHotKeyCenter center(QStringLiteral("org.scrivlet.Scrivlet"));
    auto hotKey = center.registerHotKey(kCtrlAltK);
    QTRY_VERIFY(center.routeDescription().startsWith(u"Your desktop did not accept"));
    // The same session gets its key without a new bind, so the description has to follow the
    // signal alone: from "did not accept" to the wording used when the key was bound as asked.
    portal.changeShortcuts(portal.sessions[0], QStringLiteral("Ctrl+Alt+K"));
    QTRY_COMPARE(center.routeDescription(),
                 QStringLiteral("Ctrl+Alt+K goes through the desktop portal; your desktop's "
                                "shortcut settings can change it."));
    // Another program cannot say so for the portal.
    FakePortal impostor(QStringLiteral("portal-g"));
    impostor.changeShortcuts(portal.sessions[0], QString());
    // Nothing is expected to change, so there is nothing to retry for: a QTRY check would pass
    // before the signal had even arrived. The fixed wait gives a wrongly accepted one time to do
    // its harm, which would be a description without the key.
    QTest::qWait(100);
    QVERIFY(center.routeDescription().startsWith(u"Ctrl+Alt+K goes through"));
}

void tst_PortalHotKeyCenter::absentPortalFallsBack()
{
    PortalHotKeyCenter center(QStringLiteral("org.scrivlet.Scrivlet"));
    // A settings window open meanwhile hears of the failure when it comes.
    bool toldOfFailure = false;
    // The flag sticks once set and is read from inside the handler, so hasFailed() must already be
    // true when the handler is called. Setting the state after the call would fail the test.
    center.setRouteChangedHandler([&] { toldOfFailure = toldOfFailure || center.hasFailed(); });
    // Must come before the registration that causes the warning. It also demands the message: Qt
    // Test fails the function if no matching warning is printed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("scrivlet --toggle")));
    auto hotKey = center.registerHotKey(kCtrlAltK);
    // Right after registering the outcome is still open, as the event loop has not run. Only the
    // failure below turns this to true.
    QVERIFY(!center.needsDesktopBinding());
    QTRY_VERIFY(center.hasFailed());
    QVERIFY(toldOfFailure);
    QVERIFY(center.needsDesktopBinding());
    // A missing portal is not the same as a refused key: the hot key object stays valid, and the
    // description points to the command that a desktop shortcut can run.
    QVERIFY(!hotKey->isRefused());
    QVERIFY(center.routeDescription().contains(QStringLiteral("scrivlet --toggle")));
}

void tst_PortalHotKeyCenter::errorReplyFallsBack_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("error reply") << int(FakePortal::Mode::ErrorReply);
    QTest::newRow("request refused") << int(FakePortal::Mode::Refuse);
}

void tst_PortalHotKeyCenter::errorReplyFallsBack()
{
    QFETCH(int, mode);
    FakePortal portal(QStringLiteral("portal-c%1").arg(mode));
    // Set before the center exists, so the first request already meets the failing portal. In both
    // modes the center must give up before any trigger is bound.
    portal.mode = FakePortal::Mode(mode);
    PortalHotKeyCenter center(QStringLiteral("org.scrivlet.Scrivlet"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("scrivlet --toggle")));
    auto hotKey = center.registerHotKey(kCtrlAltK);
    QTRY_VERIFY(center.hasFailed());
    QVERIFY(portal.triggers.isEmpty());
}

void tst_PortalHotKeyCenter::activatedTogglesTheEditor()
{
    FakePortal portal(QStringLiteral("portal-d"));
    TempStore store;
    GlobalKeybindPreferences keybinding;
    keybinding.command = true;
    keybinding.carbonFlags = 0x100;
    keybinding.characters = QStringLiteral("k");
    keybinding.keyCode = 45;
    // Stored before launch, because the delegate takes the combination from the store when it
    // starts. The command flag comes out as CTRL, hence the CTRL+k expected below.
    QVERIFY(store.notepad->saveKeybinding(keybinding));
    // Owned by the unique_ptr inside PlatformServices from the next statement on, so the test must
    // not delete it.
    auto *statusItem = new FakeStatusItem;
    AppDelegate delegate(*store.defaults,
                         PlatformServices{std::unique_ptr<StatusItem>(statusItem),
                                          std::make_unique<PortalHotKeyCenter>(
                                              QStringLiteral("org.scrivlet.Scrivlet")),
                                          nullptr, nullptr});
    delegate.applicationDidFinishLaunching();
    QTRY_COMPARE(portal.triggers, QStringList{QStringLiteral("CTRL+k")});
    // The same signal shows the popover and then hides it. Waiting for the first effect before
    // sending the second keeps the two from cancelling out unseen.
    portal.activate(portal.sessions[0]);
    QTRY_VERIFY(delegate.popover()->isShown());
    portal.activate(portal.sessions[0]);
    QTRY_VERIFY(!delegate.popover()->isShown());
}

QTEST_MAIN(tst_PortalHotKeyCenter)
#include "tst_PortalHotKeyCenter.moc"
