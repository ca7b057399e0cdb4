// SPDX-License-Identifier: GPL-3.0-or-later
// GNOME's custom shortcut through the real GSettings code and the schemas
// gnome-settings-daemon installs, on GSettings' memory backend.
#include "platform/gui/GioDesktopSettings.h"
#include "platform/gui/GnomeCustomShortcut.h"

#include <QTest>

namespace {

const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kEntry = kMediaKeys + QStringLiteral(".custom-keybinding");
const QString kList = QStringLiteral("custom-keybindings");
const QString kOurs =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/scrivlet/");
// Another program's entry, as GNOME's Settings names them.
const QString kTheirs =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
const QString kCommand = QStringLiteral("/usr/bin/scrivlet --toggle");

} // namespace

class tst_GnomeCustomShortcut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void addsOurEntryAndLeavesOthers();
    void reRecordingMovesTheBinding();
    void removeTakesOnlyOurEntry();
    void combinationInUseIsSaid_data();
    void combinationInUseIsSaid();
    void updateAddsNothingUnasked();
    void changesByOthersAreHeard();

private:
    QStringList read(const QString &schema, const QString &path, const QString &key)
    {
        return m_settings->strings(schema, path, key);
    }

    std::unique_ptr<GioDesktopSettings> m_settings;
};

void tst_GnomeCustomShortcut::initTestCase()
{
    // Never the user's own dconf database.
    qputenv("GSETTINGS_BACKEND", "memory");
    m_settings = std::make_unique<GioDesktopSettings>();
    if (!GnomeCustomShortcut(*m_settings, kCommand).isAvailable())
        QSKIP("needs GNOME's media-keys schema (gnome-settings-daemon-common)");
}

void tst_GnomeCustomShortcut::init()
{
    // Another program's entry, and nothing of ours.
    QVERIFY(
        m_settings->setString(kEntry, kTheirs, QStringLiteral("name"), QStringLiteral("Terminal")));
    QVERIFY(
        m_settings->setString(kEntry, kTheirs, QStringLiteral("command"), QStringLiteral("foot")));
    QVERIFY(m_settings->setString(kEntry, kTheirs, QStringLiteral("binding"),
                                  QStringLiteral("<Super>t")));
    QVERIFY(m_settings->setStrings(kMediaKeys, {}, kList, {kTheirs}));
    for (const char *key : {"name", "command", "binding"})
        QVERIFY(m_settings->reset(kEntry, kOurs, QLatin1String(key)));
}

void tst_GnomeCustomShortcut::addsOurEntryAndLeavesOthers()
{
    GnomeCustomShortcut shortcut(*m_settings, kCommand);
    QVERIFY(!shortcut.isAdded());
    QCOMPARE(shortcut.add(QStringLiteral("<Control><Alt>k")), GnomeCustomShortcut::Result::Bound);
    QCOMPARE(read(kMediaKeys, {}, kList), QStringList({kTheirs, kOurs}));
    QCOMPARE(read(kEntry, kOurs, QStringLiteral("name")),
             QStringList{QStringLiteral("Scrivlet: Show or hide the note")});
    QCOMPARE(read(kEntry, kOurs, QStringLiteral("command")), QStringList{kCommand});
    QCOMPARE(read(kEntry, kOurs, QStringLiteral("binding")),
             QStringList{QStringLiteral("<Control><Alt>k")});
    QCOMPARE(shortcut.binding(), QStringLiteral("<Control><Alt>k"));
    QCOMPARE(read(kEntry, kTheirs, QStringLiteral("binding")),
             QStringList{QStringLiteral("<Super>t")});
    QCOMPARE(read(kEntry, kTheirs, QStringLiteral("command")), QStringList{QStringLiteral("foot")});
}

void tst_GnomeCustomShortcut::reRecordingMovesTheBinding()
{
    GnomeCustomShortcut shortcut(*m_settings, kCommand);
    QCOMPARE(shortcut.add(QStringLiteral("<Control><Alt>k")), GnomeCustomShortcut::Result::Bound);
    QCOMPARE(shortcut.update(QStringLiteral("<Control><Alt>j")),
             GnomeCustomShortcut::Result::Bound);
    QCOMPARE(read(kEntry, kOurs, QStringLiteral("binding")),
             QStringList{QStringLiteral("<Control><Alt>j")});
    // While a new combination is recorded the entry binds nothing, and stays.
    QCOMPARE(shortcut.update(QString()), GnomeCustomShortcut::Result::Bound);
    QCOMPARE(shortcut.binding(), QString());
    QCOMPARE(read(kMediaKeys, {}, kList), QStringList({kTheirs, kOurs}));
    // A program moved since: the entry runs it from where it is now.
    GnomeCustomShortcut moved(*m_settings, QStringLiteral("/opt/scrivlet/bin/scrivlet --toggle"));
    QCOMPARE(moved.update(QStringLiteral("<Control><Alt>j")), GnomeCustomShortcut::Result::Bound);
    QCOMPARE(read(kEntry, kOurs, QStringLiteral("command")),
             QStringList{QStringLiteral("/opt/scrivlet/bin/scrivlet --toggle")});
}

void tst_GnomeCustomShortcut::removeTakesOnlyOurEntry()
{
    GnomeCustomShortcut shortcut(*m_settings, kCommand);
    QCOMPARE(shortcut.add(QStringLiteral("<Control><Alt>k")), GnomeCustomShortcut::Result::Bound);
    QVERIFY(shortcut.remove());
    QCOMPARE(read(kMediaKeys, {}, kList), QStringList{kTheirs});
    QVERIFY(!shortcut.isAdded());
    QCOMPARE(read(kEntry, kOurs, QStringLiteral("binding")), QStringList{QString()});
    QCOMPARE(read(kEntry, kOurs, QStringLiteral("command")), QStringList{QString()});
    QCOMPARE(read(kEntry, kTheirs, QStringLiteral("binding")),
             QStringList{QStringLiteral("<Super>t")});
}

void tst_GnomeCustomShortcut::combinationInUseIsSaid_data()
{
    QTest::addColumn<QString>("accelerator");
    QTest::addColumn<QString>("user");
    QTest::newRow("the window manager's") << "<Control><Alt>Left"
                                          << "Switch to workspace left";
    QTest::newRow("a media key, spelt otherwise") << "<Alt><Control>Delete"
                                                  << "Log out";
    QTest::newRow("another program's entry") << "<Super>t"
                                             << "Terminal";
}

void tst_GnomeCustomShortcut::combinationInUseIsSaid()
{
    QFETCH(QString, accelerator);
    QFETCH(QString, user);
    GnomeCustomShortcut shortcut(*m_settings, kCommand);
    QCOMPARE(shortcut.userOf(accelerator), user);
    QCOMPARE(shortcut.add(accelerator), GnomeCustomShortcut::Result::InUse);
    // Added, but taking no keys from what holds them.
    QVERIFY(shortcut.isAdded());
    QCOMPARE(shortcut.binding(), QString());
    QCOMPARE(read(kEntry, kTheirs, QStringLiteral("binding")),
             QStringList{QStringLiteral("<Super>t")});
    QCOMPARE(shortcut.userOf(QStringLiteral("<Control><Alt>k")), QString());
}

void tst_GnomeCustomShortcut::updateAddsNothingUnasked()
{
    GnomeCustomShortcut shortcut(*m_settings, kCommand);
    QCOMPARE(shortcut.update(QStringLiteral("<Control><Alt>k")),
             GnomeCustomShortcut::Result::Failed);
    QCOMPARE(read(kMediaKeys, {}, kList), QStringList{kTheirs});
    QCOMPARE(read(kEntry, kOurs, QStringLiteral("binding")), QStringList{QString()});
}

void tst_GnomeCustomShortcut::changesByOthersAreHeard()
{
    GnomeCustomShortcut shortcut(*m_settings, kCommand);
    QCOMPARE(shortcut.add(QStringLiteral("<Control><Alt>k")), GnomeCustomShortcut::Result::Bound);
    int changes = 0;
    shortcut.watch([&changes] { ++changes; });
    // GNOME's Settings, through settings objects of its own.
    GioDesktopSettings other;
    QVERIFY(other.setString(kEntry, kOurs, QStringLiteral("binding"), QStringLiteral("<Super>n")));
    QTRY_VERIFY(changes > 0);
    QCOMPARE(shortcut.binding(), QStringLiteral("<Super>n"));
    const int before = changes;
    QVERIFY(other.setStrings(kMediaKeys, {}, kList, {kTheirs}));
    QTRY_VERIFY(changes > before);
    QVERIFY(!shortcut.isAdded());
}

QTEST_GUILESS_MAIN(tst_GnomeCustomShortcut)
#include "tst_GnomeCustomShortcut.moc"
