// SPDX-License-Identifier: GPL-3.0-or-later
// GNOME's custom shortcut through the real GSettings module (as the program
// loads it) and the schemas gnome-settings-daemon installs, on GSettings'
// memory backend.
#include "platform/gui/DesktopSettingsModule.h"
#include "platform/gui/GnomeCustomShortcut.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// A relocatable schema: the same keys exist once per entry, so each access has to name the entry's
// path. The media-keys schema has a path of its own and is used with an empty one.
const QString kEntry = kMediaKeys + QStringLiteral(".custom-keybinding");
const QString kList = QStringLiteral("custom-keybindings");
// Our entry has one fixed path, by which any later object finds it again. GSettings paths must
// begin and end with a slash.
const QString kOurs =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/scrivlet/");
// Another program's entry, as GNOME's Settings names them.
const QString kTheirs =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
const QString kCommand = QStringLiteral("/usr/bin/scrivlet --toggle");
// The build passes the module's full path in, as the loader accepts no relative one.
const QString kModule = QStringLiteral(SCRIVLET_GSETTINGS_MODULE);

} // namespace

// Drives the shortcut class and then reads the raw settings back, so that its own answers aren't
// the only evidence. All tests but the last two share one settings object, and init puts the
// stored values back to a known state before each of them.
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
    void onlyOurModuleIsLoaded_data();
    void onlyOurModuleIsLoaded();

private:
    // Every value comes back as a list. A key holding a single string gives a list of one, which
    // is why the tests compare such keys with one-element lists.
    QStringList read(const QString &schema, const QString &path, const QString &key)
    {
        return m_settings->strings(schema, path, key);
    }

    // Loaded once in initTestCase and used by init, so no test can run without it.
    std::unique_ptr<DesktopSettings> m_settings;
};

void tst_GnomeCustomShortcut::initTestCase()
{
    // Never the user's own dconf database.
    qputenv("GSETTINGS_BACKEND", "memory");
    // Has to follow the variable set above: GIO chooses its default backend once per process, and
    // setting it later would have no effect.
    m_settings = DesktopSettingsModule::load(kModule);
    QVERIFY(m_settings);
    // Skipping here skips the whole test class, as there is no schema to write to.
    if (!GnomeCustomShortcut(*m_settings, kCommand).isAvailable())
        QSKIP("needs GNOME's media-keys schema (gnome-settings-daemon-common)");
}

// The memory backend keeps its values for the life of the process, so what one test wrote would
// still be there for the next.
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
    // A reset brings back the schema's defaults, so a binding or command left by the test before
    // isn't mistaken for one just written.
    for (const char *key : {"name", "command", "binding"})
        QVERIFY(m_settings->reset(kEntry, kOurs, QLatin1String(key)));
}

// Adding takes two things: the entry's own three values and its path in the list. The list is
// extended at its end, with the other program's path kept and its values untouched.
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

// An update writes to the entry already listed, so the list stays the same throughout while
// binding and command change.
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

// Removal undoes both parts of adding: the path leaves the list and the entry's values are reset.
// Values left behind would turn up again under the same path.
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

// The first two combinations are held by the desktop's own schemas, the third by the entry init
// writes. The second names its modifiers in another order, so a plain comparison of the strings
// would miss it.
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

// A taken combination doesn't stop the entry from being added, but it is left unbound so that two
// actions never share the keys. The result tells the caller so, and userOf supplies the name to
// show; for a free combination it returns no name.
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

// Only add may create the entry. An update without one fails and writes neither the list nor a
// binding that would sit there unlisted.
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
    // Settings of its own, gone with it, as the program's binding owns them:
    // the watch lasts as long as they do, and it counts into this frame.
    const std::unique_ptr<DesktopSettings> settings = DesktopSettingsModule::load(kModule);
    QVERIFY(settings);
    GnomeCustomShortcut shortcut(*settings, kCommand);
    QCOMPARE(shortcut.add(QStringLiteral("<Control><Alt>k")), GnomeCustomShortcut::Result::Bound);
    int changes = 0;
    shortcut.watch([&changes] { ++changes; });
    // GNOME's Settings, through settings objects of its own.
    const std::unique_ptr<DesktopSettings> other = DesktopSettingsModule::load(kModule);
    QVERIFY(other->setString(kEntry, kOurs, QStringLiteral("binding"), QStringLiteral("<Super>n")));
    // Waits with the event loop running, since notifications may arrive later than the write. Only
    // growth is checked, because one write may be reported more than once.
    QTRY_VERIFY(changes > 0);
    QCOMPARE(shortcut.binding(), QStringLiteral("<Super>n"));
    // Taken before the second write, as the notification for the first would otherwise satisfy the
    // second wait.
    const int before = changes;
    QVERIFY(other->setStrings(kMediaKeys, {}, kList, {kTheirs}));
    QTRY_VERIFY(changes > before);
    QVERIFY(!shortcut.isAdded());
}

// The loader is to give settings for the module's own absolute path and nothing for the other
// rows, without failing in any other way.
void tst_GnomeCustomShortcut::onlyOurModuleIsLoaded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("ours") << kModule << true;
    QTest::newRow("missing") << kModule + QStringLiteral(".gone") << false;
    // Not looked up in the loader's folders, nor in the working folder.
    QTest::newRow("relative") << QStringLiteral("./scrivlet-gsettings.so") << false;
    QTest::newRow("not a library") << QStringLiteral("text") << false;
    // A genuine shared library that the system can load, so opening it isn't enough: it must also
    // prove to be the module.
    QTest::newRow("another library")
        << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6")
        << false;
}

void tst_GnomeCustomShortcut::onlyOurModuleIsLoaded()
{
    QFETCH(QString, path);
    QFETCH(bool, loaded);
    QTemporaryDir folder;
    QFile text(folder.filePath(QStringLiteral("text")));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a library\n") > 0);
    // Closed before loading so that the text is on disk and the file isn't merely empty.
    text.close();
    // The relative row from a folder that holds a module of that name.
    QVERIFY(QFile::copy(kModule, folder.filePath(QStringLiteral("scrivlet-gsettings.so"))));
    // The working folder belongs to the whole process. It is put back before the result is
    // compared, so a failed comparison can't leave later code in a folder about to be deleted.
    const QString was = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    // The temporary folder's path isn't known when the rows are made, so the word stands for the
    // file and is swapped for its full path here.
    if (path == QLatin1String("text"))
        path = text.fileName();
    // For the relative row a working module lies at exactly that path, so getting nothing shows
    // the path was refused rather than not found.
    const std::unique_ptr<DesktopSettings> settings = DesktopSettingsModule::load(path);
    QVERIFY(QDir::setCurrent(was));
    QCOMPARE(bool(settings), loaded);
    if (settings)
        QVERIFY(settings->hasSchema(kMediaKeys));
}

QTEST_GUILESS_MAIN(tst_GnomeCustomShortcut)
#include "tst_GnomeCustomShortcut.moc"
