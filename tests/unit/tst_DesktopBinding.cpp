// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDesktopSettings.h"

#include "platform/gui/DesktopBinding.h"

#include <QTest>

namespace {

// Holds no character that needs quoting, so the expected command lines show it bare.
const QString kProgram = QStringLiteral("/usr/bin/scrivlet");
const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// All custom shortcuts in GNOME share this one schema; a settings path, such as kOurs, tells one
// entry from another.
const QString kEntry = kMediaKeys + QStringLiteral(".custom-keybinding");
const QString kOurs =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/scrivlet/");

// The key code gives the desktop's spelling, while name is the text shown in messages. Nothing
// here ties the two together, so a test has to pass a matching pair.
DesktopBinding::Combination ctrlAlt(int key, const char *name)
{
    return {Qt::ControlModifier | Qt::AltModifier, key, QLatin1String(name)};
}

// GNOME's media keys in memory, with Ctrl+Alt+T taken by the terminal.
std::unique_ptr<FakeDesktopSettings> gnomeSettings(FakeDesktopSettings **keep)
{
    auto settings = std::make_unique<FakeDesktopSettings>();
    settings->declareGnomeMediaKeys();
    (void)settings->setStrings(kMediaKeys, {}, QStringLiteral("terminal"),
                               {QStringLiteral("<Primary><Alt>t")});
    // Reset after the setup above, so that tests which count writes see those of DesktopBinding
    // alone.
    settings->writes = 0;
    *keep = settings.get();
    // Ownership passes to the caller, which hands it on to the binding. The bare pointer left in
    // *keep is good for as long as the settings object lives, so tests use it while the binding is
    // in scope.
    return settings;
}

} // namespace

// Drives DesktopBinding with in-memory settings and compares what it offers the user:
// lineToCopy(), status() and canAdd(). The table tests cover recognising the desktop and the cases
// where the user has to paste a command by hand. The gnome tests cover the entry that the binding
// writes itself, and use the pointer from gnomeSettings() to read, change or refuse settings
// behind its back.
class tst_DesktopBinding : public QObject
{
    Q_OBJECT

private slots:
    void desktopOfSession_data();
    void desktopOfSession();
    void linesToPaste_data();
    void linesToPaste();
    void gnomeEntryFollowsTheUser();
    void gnomeCombinationInUseIsSaid();
    void gnomeChangesAreFollowed();
    void gnomeRefusalIsSaid();
};

// Desktop values travel through the tables as int, so the enum needs no metatype registration, and
// a failed comparison prints a number.
void tst_DesktopBinding::desktopOfSession_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<int>("desktop");
    QTest::newRow("GNOME") << "GNOME" << int(DesktopBinding::Desktop::Gnome);
    // XDG_CURRENT_DESKTOP may hold several names separated by colons; here GNOME is the second of
    // them.
    QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << int(DesktopBinding::Desktop::Gnome);
    QTest::newRow("sway") << "sway" << int(DesktopBinding::Desktop::Sway);
    QTest::newRow("KDE") << "KDE" << int(DesktopBinding::Desktop::Other);
    QTest::newRow("unset") << "" << int(DesktopBinding::Desktop::Other);
}

void tst_DesktopBinding::desktopOfSession()
{
    QFETCH(QString, currentDesktop);
    QFETCH(int, desktop);
    QCOMPARE(int(DesktopBinding::desktopOf(currentDesktop)), desktop);
}

void tst_DesktopBinding::linesToPaste_data()
{
    QTest::addColumn<int>("desktop");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("settings"); // the desktop's settings could be loaded
    QTest::addColumn<QString>("program");
    const int sway = int(DesktopBinding::Desktop::Sway);
    const int other = int(DesktopBinding::Desktop::Other);
    // Sway uses the X modifier names, where Mod1 is Alt, and the letter is written small:
    // Ctrl+Alt+K turns into Ctrl+Mod1+k.
    QTest::newRow("sway") << sway << true << "bindsym Ctrl+Mod1+k exec /usr/bin/scrivlet --toggle"
                          << "sway gives programs no global shortcuts: add this line to your "
                             "sway config (~/.config/sway/config), then reload sway "
                             "(Super+Shift+C):"
                          << true << kProgram;
    // A bindsym line cannot be written without keys, so there is nothing to copy yet. The bare
    // command for other desktops does not depend on the keys and is offered even when none are
    // recorded, as the row for GNOME without media keys shows.
    QTest::newRow("sway, nothing recorded")
        << sway << false << ""
        << "sway gives programs no global shortcuts: record one to get the line for your sway "
           "config."
        << true << kProgram;
    QTest::newRow("another desktop") << other << true << "/usr/bin/scrivlet --toggle"
                                     << "This desktop gives programs no global shortcuts: bind "
                                        "this command to Ctrl+Alt+K in its keyboard settings:"
                                     << true << kProgram;
    // GNOME without its media keys installed is another desktop.
    QTest::newRow("GNOME without media keys")
        << int(DesktopBinding::Desktop::Gnome) << false << "/usr/bin/scrivlet --toggle"
        << "This desktop gives programs no global shortcuts: bind this command to a key in its "
           "keyboard settings:"
        << true << kProgram;
    // GNOME whose settings module could not be loaded: the same, by hand.
    QTest::newRow("GNOME without its settings module")
        << int(DesktopBinding::Desktop::Gnome) << true << "/usr/bin/scrivlet --toggle"
        << "This desktop gives programs no global shortcuts: bind this command to Ctrl+Alt+K in "
           "its keyboard settings:"
        << false << kProgram;
    // A quote and a backslash in the path: sway takes one level of
    // backslashes out of its config line, the shell the quoting; the command
    // elsewhere is the shell's alone.
    const QString quoted = QStringLiteral("/opt/Bob's Apps\\1/scrivlet");
    // The shell quoting closes the string at the quote, adds the quote inside double quotes and
    // opens the string again. The path's single backslash is doubled for sway, which is four in
    // this literal; sway takes one away, and the shell then reads the path as it is.
    QTest::newRow("sway, a quote in the path")
        << sway << true << "bindsym Ctrl+Mod1+k exec '/opt/Bob'\"'\"'s Apps\\\\1/scrivlet' --toggle"
        << "sway gives programs no global shortcuts: add this line to your "
           "sway config (~/.config/sway/config), then reload sway "
           "(Super+Shift+C):"
        << true << quoted;
    // Without sway's layer the backslash stays single, written as two in this literal. The quote
    // is handled as in the row above.
    QTest::newRow("another desktop, a quote in the path")
        << other << true << "'/opt/Bob'\"'\"'s Apps\\1/scrivlet' --toggle"
        << "This desktop gives programs no global shortcuts: bind "
           "this command to Ctrl+Alt+K in its keyboard settings:"
        << true << quoted;
}

void tst_DesktopBinding::linesToPaste()
{
    QFETCH(int, desktop);
    QFETCH(bool, recorded);
    QFETCH(QString, line);
    QFETCH(QString, status);
    QFETCH(bool, settings);
    QFETCH(QString, program);
    // The fake is made without declareGnomeMediaKeys(), so a GNOME row with settings set to true
    // meets GNOME without its media keys. With false the binding gets a null pointer, which it has
    // to accept.
    DesktopBinding binding(DesktopBinding::Desktop(desktop), program,
                           settings ? std::make_unique<FakeDesktopSettings>() : nullptr);
    if (recorded)
        binding.setShortcut(ctrlAlt(Qt::Key_K, "Ctrl+Alt+K"));
    QCOMPARE(binding.lineToCopy(), line);
    QCOMPARE(binding.status(), status);
    // No row may offer to add the shortcut, not even the GNOME ones, as they have no media keys
    // settings to write to.
    QVERIFY(!binding.canAdd());
}

// Takes one entry through its whole life: offered, added, blanked during recording, given new keys
// and removed. Before addToDesktop() the binding writes nothing; after it, setShortcut() updates
// the entry without being asked again.
void tst_DesktopBinding::gnomeEntryFollowsTheUser()
{
    FakeDesktopSettings *settings = nullptr;
    DesktopBinding binding(DesktopBinding::Desktop::Gnome, kProgram, gnomeSettings(&settings));
    binding.setShortcut(ctrlAlt(Qt::Key_K, "Ctrl+Alt+K"));
    // Nothing in GNOME's settings until the user asks.
    QCOMPARE(settings->writes, 0);
    QVERIFY(binding.canAdd());
    // There is no line to paste, because the binding can write the entry itself.
    QCOMPARE(binding.lineToCopy(), QString());
    QCOMPARE(binding.status(),
             QStringLiteral("GNOME gives programs no global shortcuts: add Ctrl+Alt+K to "
                            "GNOME's keyboard shortcuts to show and hide the note with it."));

    QVERIFY(binding.addToDesktop());
    QCOMPARE(settings->strings(kEntry, kOurs, QStringLiteral("binding")),
             QStringList{QStringLiteral("<Control><Alt>k")});
    QCOMPARE(settings->strings(kEntry, kOurs, QStringLiteral("command")),
             QStringList{QStringLiteral("/usr/bin/scrivlet --toggle")});
    // The stored keys now match the recorded ones, so nothing is left to add.
    QVERIFY(!binding.canAdd());
    QCOMPARE(binding.status(),
             QStringLiteral("Ctrl+Alt+K shows and hides the note through GNOME's keyboard "
                            "shortcuts (Settings → Keyboard → Custom Shortcuts: “Scrivlet: Show "
                            "or hide the note”)."));

    // Recording: the old keys stop at once; the new ones take the entry over.
    binding.setShortcut(std::nullopt);
    // One empty string means that the entry still exists but has no keys. After removeShortcut()
    // the list of entries itself is empty.
    QCOMPARE(settings->strings(kEntry, kOurs, QStringLiteral("binding")), QStringList{QString()});
    binding.setShortcut(ctrlAlt(Qt::Key_J, "Ctrl+Alt+J"));
    QCOMPARE(settings->strings(kEntry, kOurs, QStringLiteral("binding")),
             QStringList{QStringLiteral("<Control><Alt>j")});

    // Removal has to take our path out of the list of custom entries and leave the terminal's
    // shortcut, which was there first, untouched.
    binding.removeShortcut();
    QCOMPARE(settings->strings(kMediaKeys, {}, QStringLiteral("custom-keybindings")),
             QStringList());
    QCOMPARE(settings->strings(kMediaKeys, {}, QStringLiteral("terminal")),
             QStringList{QStringLiteral("<Primary><Alt>t")});
}

// The terminal's keys are stored as <Primary><Alt>t, while GNOME's spelling of the recorded ones
// is <Control><Alt>t. The clash is noticed only if both count as the same keys.
void tst_DesktopBinding::gnomeCombinationInUseIsSaid()
{
    FakeDesktopSettings *settings = nullptr;
    DesktopBinding binding(DesktopBinding::Desktop::Gnome, kProgram, gnomeSettings(&settings));
    binding.setShortcut(ctrlAlt(Qt::Key_T, "Ctrl+Alt+T"));
    QVERIFY(!binding.canAdd());
    // Asking all the same has to fail before anything is stored, which the write count confirms.
    QVERIFY(!binding.addToDesktop());
    QCOMPARE(settings->writes, 0);
    QCOMPARE(binding.status(), QStringLiteral("GNOME already uses Ctrl+Alt+T for “Launch "
                                              "terminal”: record another combination."));
}

void tst_DesktopBinding::gnomeChangesAreFollowed()
{
    FakeDesktopSettings *settings = nullptr;
    DesktopBinding binding(DesktopBinding::Desktop::Gnome, kProgram, gnomeSettings(&settings));
    int changes = 0;
    binding.setChangedHandler([&changes] { ++changes; });
    binding.setShortcut(ctrlAlt(Qt::Key_K, "Ctrl+Alt+K"));
    QVERIFY(binding.addToDesktop());
    // Recording and adding may have called the handler already, so the test asks for more calls
    // than before, not for a fixed number.
    const int before = changes;
    // The user changes the keys in GNOME's Settings.
    QVERIFY(
        settings->setString(kEntry, kOurs, QStringLiteral("binding"), QStringLiteral("<Super>n")));
    QVERIFY(changes > before);
    // These keys were not recorded through setShortcut() and so have no display name; the status
    // shows GNOME's own spelling instead.
    QCOMPARE(binding.status(), QStringLiteral("GNOME runs Scrivlet's “Show or hide the note” on "
                                              "<Super>n (Settings → Keyboard → Custom "
                                              "Shortcuts)."));
    QVERIFY(binding.canAdd()); // back to the recorded keys in one click
}

void tst_DesktopBinding::gnomeRefusalIsSaid()
{
    FakeDesktopSettings *settings = nullptr;
    DesktopBinding binding(DesktopBinding::Desktop::Gnome, kProgram, gnomeSettings(&settings));
    binding.setShortcut(ctrlAlt(Qt::Key_K, "Ctrl+Alt+K"));
    // Switched on just before adding: recording alone writes nothing, so the refusal meets the
    // first write, inside addToDesktop().
    settings->refuseWrites = true;
    QVERIFY(!binding.addToDesktop());
    // Just the opening sentence is compared; whatever text follows it is left open.
    QVERIFY(binding.status().startsWith(
        QStringLiteral("GNOME's keyboard shortcuts could not be changed. ")));
}

QTEST_GUILESS_MAIN(tst_DesktopBinding)
#include "tst_DesktopBinding.moc"
