// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeLoginItems.h"
#include "TestSupport.h"

#include "launcher/AppDelegate.h"
#include "platform/base/InstallLayout.h"
#include "platform/base/XdgLoginItems.h"
#include "settings/SettingsViewController.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads an Exec value back as the Desktop Entry spec says a launcher does:
// string escapes first, then the quoting rules, then %% → %.
QStringList readExec(const QString &value)
{
    // First pass, the string escapes: a backslash with a character after it gives a line feed for
    // n, a tab for t and otherwise that character itself. Four backslashes in the value thus leave
    // two here, which the second pass turns into one. A backslash at the very end has nothing to
    // escape and is kept.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            // The index moves on with the escaped character, so the second of two backslashes is
            // not read as the start of another escape.
            const QChar next = value[++i];
            unescaped += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            unescaped += value[i];
        }
    }
    // Second pass, the quoting: splits at spaces outside quotes. The value "/home/a b/My
    // Apps/scrivlet-helper", in quotes, stays one argument because quoted is true at both spaces.
    QStringList arguments;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // A backslash escapes only inside quotes; outside them it falls through to the last branch
        // and is kept as it is.
        if (quoted && c == u'\\' && i + 1 < unescaped.size()) {
            current += unescaped[++i];
        } else if (c == u'"') {
            // The quote itself is not copied. An escaped quote has been taken by the branch above,
            // so it does not end the quoted part.
            quoted = !quoted;
        } else if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%') {
            // Two percent signs count as one, in quotes or out. The second is skipped, or it would
            // be paired again with whatever follows it.
            current += u'%';
            ++i;
        } else if (c == u' ' && !quoted) {
            // Two spaces in a row outside quotes would give an empty argument, which makes the
            // comparison with a single path fail, as it should.
            arguments.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // No space follows the last argument, so it is added here. An empty value therefore comes back
    // as a list with one empty string, not as an empty list.
    arguments.append(current);
    return arguments;
}

// Returns what follows the "=" on the first line that begins with the key. Matching from the start
// of the line keeps "Exec" from finding "TryExec=", and the "=" in the match keeps it from finding
// a longer key that begins the same way.
QString valueOf(const QString &entry, const QString &key)
{
    for (const QString &line : entry.split(u'\n')) {
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    // A key that is not there gives a null string; readExec() makes one empty argument of it,
    // which equals none of the paths tested.
    return QString();
}

} // namespace

// Tests start at login from both ends: the desktop entry XdgLoginItems writes, and the settings
// checkbox and helper that rely on it. XDG_CONFIG_HOME points into m_config for each test, so the
// entries land there and not in the user's own folder. Tests that turn an item on put a lambda in
// startProgram, so no program is really started and the calls can be checked.
class tst_LoginItems : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and around each row of
    // one with data, so a row does not see the entries of the row before.
    void init();
    void cleanup();

    void execSurvivesAwkwardPaths_data();
    void execSurvivesAwkwardPaths();
    void enableWritesTheEntryAndStartsTheHelper();
    void disableRemovesTheEntryAndStopsTheHelper();
    void unwritableAutostartFolderFails();
    void entryIsNotWrittenThroughALink();
    void systemdSessionStartsTheEntry();
    void earlierBuildsEntryIsWrittenAnew_data();
    void earlierBuildsEntryIsWrittenAnew();
    void linkedAutostartFolderIsUsed();
    void entryMadeAsRootIsTheFolderOwners();

    void checkbox_data();
    void checkbox();
    void checkboxOpensOnWhileTheHelperRuns();

    void helperLaunchCheck_data();
    void helperLaunchCheck();
    void layoutPaths();

private:
    // Plays the user's configuration folder and lives as long as the test object. Between tests
    // only its autostart folder is emptied; a file a test puts beside that folder stays.
    QTemporaryDir m_config;
    // What XDG_CONFIG_HOME held before the current test; init() fills it and cleanup() puts it
    // back.
    QByteArray m_oldConfig;
};

// The variable belongs to the whole process, so it has to be set before a test asks XdgLoginItems
// for a path or forks a child that does.
void tst_LoginItems::init()
{
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

// Removes the autostart folder with all in it, so the next test starts as on a first login. A test
// that puts a link in its place takes the link away itself.
void tst_LoginItems::cleanup()
{
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    QDir(m_config.filePath(QStringLiteral("autostart"))).removeRecursively();
}

// Each awkward path has characters that one layer of an Exec value takes for its own: a space
// splits arguments, a quote, dollar, backtick or backslash has a meaning inside quotes, and a
// percent sign starts a field code.
void tst_LoginItems::execSurvivesAwkwardPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/usr/libexec/scrivlet/scrivlet-helper";
    QTest::newRow("spaces") << "/home/a b/My Apps/scrivlet-helper";
    QTest::newRow("quotes and dollar") << "/opt/\"q\"/$HOME/`x`/scrivlet-helper";
    QTest::newRow("percent") << "/opt/100%/%f/scrivlet-helper";
    // The C++ literal stands for a single backslash, which has to pass both the string escapes and
    // the quoting.
    QTest::newRow("backslash") << "/opt/back\\slash/scrivlet-helper";
}

void tst_LoginItems::execSurvivesAwkwardPaths()
{
    QFETCH(QString, path);
    const QString entry = XdgLoginItems::desktopEntry(path);
    // The round trip: written by desktopEntry(), read back by readExec(), the value must be
    // exactly one argument, the path. A space that got out of the quotes would make two.
    QCOMPARE(readExec(valueOf(entry, QStringLiteral("Exec"))), QStringList{path});
    QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
    // TryExec holds a bare path: no quotes and no doubled percent signs, only string escapes.
    // Undoing the doubled backslashes must therefore be enough to get the path back.
    QString tryExec = valueOf(entry, QStringLiteral("TryExec"));
    QCOMPARE(tryExec.replace(QStringLiteral("\\\\"), QStringLiteral("\\")), path);
}

// Turning the item on has two effects, the entry for the next login and a start of the helper now;
// both are checked, with a path that has a space in it.
void tst_LoginItems::enableWritesTheEntryAndStartsTheHelper()
{
    XdgLoginItems items(QStringLiteral("/opt/my apps/scrivlet-helper"));
    QStringList started;
    items.startProgram = [&](const QString &path) {
        started << path;
    };
    QVERIFY(items.setEnabled(QStringLiteral("org.example.App-Helper"), true));
    const QString path =
        m_config.filePath(QStringLiteral("autostart/org.example.App-Helper.desktop"));
    // Ties entryPath() to a path spelled out by hand, so the other tests can use entryPath() to
    // find the file.
    QCOMPARE(XdgLoginItems::entryPath(QStringLiteral("org.example.App-Helper")), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             XdgLoginItems::desktopEntry(QStringLiteral("/opt/my apps/scrivlet-helper")));
    // Comparing the whole list shows that there was one start, no more, and that it got the plain
    // path, without the quoting used in the entry.
    QCOMPARE(started, QStringList{QStringLiteral("/opt/my apps/scrivlet-helper")});
    QVERIFY(items.isEnabled(QStringLiteral("org.example.App-Helper")));
}

// Turns the same id on, off and off again. The entry must go, the helper must be stopped, and
// turning off what is already off must still succeed.
void tst_LoginItems::disableRemovesTheEntryAndStopsTheHelper()
{
    XdgLoginItems items(QStringLiteral("/x/scrivlet-helper"));
    items.startProgram = [](const QString &) {
    };
    QStringList stopped;
    items.stopProgram = [&](const QString &id) {
        stopped << id;
    };
    QVERIFY(items.setEnabled(QStringLiteral("id-Helper"), true));
    QVERIFY(items.setEnabled(QStringLiteral("id-Helper"), false));
    QVERIFY(!QFile::exists(XdgLoginItems::entryPath(QStringLiteral("id-Helper"))));
    // stopProgram gets the id, where startProgram gets a path. The list is compared before the
    // second turning off, so a further stop there does not matter to it.
    QCOMPARE(stopped, QStringList{QStringLiteral("id-Helper")});
    QVERIFY(items.setEnabled(QStringLiteral("id-Helper"), false)); // nothing to remove: fine
}

// With a folder that cannot be written, both turning on and turning off must report failure, leave
// the files as they were, and neither start nor stop the helper.
void tst_LoginItems::unwritableAutostartFolderFails()
{
    // Root ignores folder modes: the attempts run as an unprivileged user.
    const QString folder = m_config.filePath(QStringLiteral("autostart"));
    QDir().mkpath(folder);
    {
        // The entry to be removed later has to be made now, while the folder can still be written.
        XdgLoginItems setup(QStringLiteral("/x/scrivlet-helper"));
        setup.startProgram = [](const QString &) {
        };
        QVERIFY(setup.setEnabled(QStringLiteral("kept-Helper"), true));
    }
    // Without write permission on the folder no file in it can be made or deleted, whatever the
    // mode of the file itself.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther);
    // QTemporaryDir makes its folder for the owner alone. The other user the child may become has
    // to get through it to reach the autostart folder, or the attempts would fail for the wrong
    // reason.
    QFile::setPermissions(m_config.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
    // The change of user cannot be taken back, so it is made in a child process; the parent keeps
    // its rights for the checks and the cleanup.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. Exit code 9 tells a failure here from the results below.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(9);
        XdgLoginItems items(QStringLiteral("/x/scrivlet-helper"));
        // A start ends the child with 8 and a stop with 7, so touching the helper after a failed
        // change shows up as a non-zero exit code.
        items.startProgram = [](const QString &) {
            ::_exit(8);
        };
        items.stopProgram = [](const QString &) {
            ::_exit(7);
        };
        // The result travels in the exit code: 1 for an entry added, 2 for one removed, 3 for
        // both, 0 when both were refused. _exit() skips the exit handlers and static destructors
        // the child has copied from the parent.
        const bool added = items.setEnabled(QStringLiteral("new-Helper"), true);
        const bool removed = items.setEnabled(QStringLiteral("kept-Helper"), false);
        ::_exit((added ? 1 : 0) | (removed ? 2 : 0));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Gives the owner write permission again before the checks, which return on failure; cleanup()
    // could not empty the folder otherwise.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(QFile::exists(XdgLoginItems::entryPath(QStringLiteral("kept-Helper"))));
    QVERIFY(!QFile::exists(XdgLoginItems::entryPath(QStringLiteral("new-Helper"))));
}

void tst_LoginItems::entryIsNotWrittenThroughALink()
{
    // A link in place of the entry, to a file of the user's: neither it nor
    // what it points to changes, and the entry does not count as on.
    QDir().mkpath(m_config.filePath(QStringLiteral("autostart")));
    const QString target = m_config.filePath(QStringLiteral("dotfile"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 14 is the number of bytes in the text, line feed included, so a short write fails here
        // and not in the comparison further down.
        QCOMPARE(file.write("export KEEP=1\n"), 14);
    }
    const QString entry = m_config.filePath(QStringLiteral("autostart/link-Helper.desktop"));
    QVERIFY(QFile::link(target, entry));
    XdgLoginItems items(QStringLiteral("/x/scrivlet-helper"));
    bool started = false;
    items.startProgram = [&](const QString &) {
        started = true;
    };
    QVERIFY(!items.setEnabled(QStringLiteral("link-Helper"), true));
    QVERIFY(!started);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("export KEEP=1\n"));
    // The entry must still be the link: putting a regular file in its place would leave the target
    // unchanged too, but lose the link.
    QCOMPARE(QFileInfo(entry).symLinkTarget(), target);
    QVERIFY(!items.isEnabled(QStringLiteral("link-Helper")));
    // Turning it off takes the link away, never what it points to.
    items.stopProgram = [](const QString &) {
    };
    QVERIFY(items.setEnabled(QStringLiteral("link-Helper"), false));
    // isSymLink() looks at the link itself, while exists() would follow it and answer for the
    // target.
    QVERIFY(!QFileInfo(entry).isSymLink());
    QVERIFY(QFile::exists(target));
}

// Runs the real generator on the entry and reads the unit it makes, so the check does not rest on
// a reading of its rules.
void tst_LoginItems::systemdSessionStartsTheEntry()
{
    // Plasma (and any session started through systemd) has its login items
    // started by systemd's generator, which passes over entries that name a
    // GNOME startup phase.
    const QString generator =
        QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator");
    if (!QFileInfo(generator).isExecutable())
        QSKIP("systemd's autostart generator is not installed (package systemd)");
    const QString helper = QCoreApplication::applicationFilePath(); // any program that exists
    XdgLoginItems items(helper);
    items.startProgram = [](const QString &) {
    };
    QVERIFY(items.setEnabled(QStringLiteral("org.example.App-Helper"), true));
    QTemporaryDir units;
    // An empty folder for XDG_CONFIG_DIRS keeps the login items installed on the test machine out
    // of the result.
    QTemporaryDir noSystemEntries;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), noSystemEntries.path());
    run.setProcessEnvironment(env);
    const QString late = units.filePath(QStringLiteral("late"));
    // A generator is called with three output folders, in the order normal, early, late; all three
    // are made beforehand.
    for (const char *folder : {"normal", "early", "late"})
        QVERIFY(QDir(units.path()).mkdir(QLatin1String(folder)));
    run.start(generator, {units.filePath(QStringLiteral("normal")),
                          units.filePath(QStringLiteral("early")), late});
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode(), 0);
    // In the unit's name the hyphen of the id is escaped as \x2d, so App-Helper becomes
    // App\x2dHelper. The doubled backslash is only C++ spelling.
    QFile unit(late + QStringLiteral("/xdg-desktop-autostart.target.wants/"
                                     "app-org.example.App\\x2dHelper@autostart.service"));
    QVERIFY2(unit.open(QIODevice::ReadOnly), qPrintable(QDir(late).entryList().join(u' ')));
    // Splitting into lines makes this a comparison with a whole line, so extra arguments after the
    // path would fail. The colon after "=" tells systemd not to substitute environment variables
    // in the command.
    QVERIFY(QString::fromUtf8(unit.readAll())
                .split(u'\n')
                .contains(QStringLiteral("ExecStart=:") + helper));
}

void tst_LoginItems::earlierBuildsEntryIsWrittenAnew_data()
{
    // The entry as builds before this one wrote it for the installed helper.
    const QByteArray earlier = "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Scrivlet\n"
                               "Comment=Starts Scrivlet at login\n"
                               "Exec=\"/usr/libexec/scrivlet/scrivlet-helper\"\n"
                               "TryExec=/usr/libexec/scrivlet/scrivlet-helper\n"
                               "NoDisplay=true\n"
                               "Terminal=false\n"
                               "X-GNOME-Autostart-Phase=Applications\n"
                               "X-KDE-autostart-phase=2\n"
                               "X-LXQt-Need-Tray=true\n";
    // The copy is changed and the first text stays as it was, so the two differ in the GNOME phase
    // line alone.
    const QByteArray now =
        QByteArray(earlier).replace("X-GNOME-Autostart-Phase=Applications\n", "");
    QTest::addColumn<QByteArray>("found");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("as an earlier build wrote it") << earlier << now;
    // Where found and after are the same, updateEarlierEntry() is expected to return false and
    // leave the file alone.
    QTest::newRow("as this build writes it") << now << now;
    // Turned off in GNOME's or another desktop's settings: the user's.
    QTest::newRow("changed since") << earlier + "Hidden=true\n" << earlier + "Hidden=true\n";
    // The replacement changes the path in both Exec and TryExec, so the entry belongs to another
    // helper than the one the test passes in.
    QTest::newRow("for another helper") << QByteArray(earlier).replace("/usr/libexec", "/opt")
                                        << QByteArray(earlier).replace("/usr/libexec", "/opt");
}

void tst_LoginItems::earlierBuildsEntryIsWrittenAnew()
{
    QFETCH(QByteArray, found);
    QFETCH(QByteArray, after);
    const QString id = QStringLiteral("org.example.App-Helper");
    QVERIFY(QDir().mkpath(m_config.filePath(QStringLiteral("autostart"))));
    QFile file(XdgLoginItems::entryPath(id));
    // Written straight to the file, not through setEnabled(), so the test decides each byte that
    // is found.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(found) == found.size());
    // Closing writes out what QFile still buffers; without it updateEarlierEntry() could find an
    // empty file.
    file.close();
    XdgLoginItems items(QStringLiteral("/usr/libexec/scrivlet/scrivlet-helper"));
    // The return value tells whether the file was rewritten, which is expected exactly where the
    // two columns differ.
    QCOMPARE(items.updateEarlierEntry(id), found != after);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), after);
    QVERIFY(items.isEnabled(id));
}

void tst_LoginItems::linkedAutostartFolderIsUsed()
{
    // The autostart folder itself kept elsewhere (a dotfiles repository): the
    // entry goes there, as every program's does.
    QTemporaryDir elsewhere;
    QVERIFY(QFile::link(elsewhere.path(), m_config.filePath(QStringLiteral("autostart"))));
    XdgLoginItems items(QStringLiteral("/x/scrivlet-helper"));
    items.startProgram = [](const QString &) {
    };
    QVERIFY(items.setEnabled(QStringLiteral("dir-Helper"), true));
    QFile file(elsewhere.filePath(QStringLiteral("dir-Helper.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             XdgLoginItems::desktopEntry(QStringLiteral("/x/scrivlet-helper")));
    QVERIFY(items.isEnabled(QStringLiteral("dir-Helper")));
    // Removes the link and not the folder it leads to, which makes room for the second link.
    QVERIFY(QFile::remove(m_config.filePath(QStringLiteral("autostart"))));
    // A link to nothing: refused, and nothing is written anywhere else ("/"
    // is what an unresolved link's folder would come to).
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("gone")),
                        m_config.filePath(QStringLiteral("autostart"))));
    QVERIFY(!items.setEnabled(QStringLiteral("dangling-Helper"), true));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/dangling-Helper.desktop")));
    // The missing folder must not be made through the link either.
    QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("gone"))));
    QVERIFY(QFile::remove(m_config.filePath(QStringLiteral("autostart"))));
}

void tst_LoginItems::entryMadeAsRootIsTheFolderOwners()
{
    // sudo -E keeps HOME: the autostart folder and entry root makes there are
    // the user's, who can then turn start at login off again.
    if (::geteuid() != 0)
        QSKIP("only root makes files in another user's folder");
    constexpr uid_t user = 65534;
    const QByteArray config = QFile::encodeName(m_config.path());
    QVERIFY(::chown(config.constData(), user, user) == 0);
    // Gives the folder back to root when the function ends, also when a check fails, since QVERIFY
    // and QCOMPARE return from it.
    const auto back = qScopeGuard([&config] { (void)!::chown(config.constData(), 0, 0); });
    XdgLoginItems items(QStringLiteral("/x/scrivlet-helper"));
    items.startProgram = [](const QString &) {
    };
    QVERIFY(items.setEnabled(QStringLiteral("id-Helper"), true));
    // The autostart folder does not exist when the test begins, so setEnabled() makes both the
    // folder and the entry, and both need the right owner.
    for (const QString &made : {m_config.filePath(QStringLiteral("autostart")),
                                XdgLoginItems::entryPath(QStringLiteral("id-Helper"))}) {
        struct stat info
        {
        };
        QVERIFY2(::lstat(QFile::encodeName(made).constData(), &info) == 0, qPrintable(made));
        QCOMPARE(info.st_uid, user);
        QCOMPARE(info.st_gid, user);
    }
}

// wanted is the state clicked for and shown the state the box must end in. They differ where the
// change is refused: the box then goes back to what enabledBefore says.
void tst_LoginItems::checkbox_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("shown");
    QTest::newRow("on, accepted") << true << false << false
                                  << "Successfully added/removed login item." << true;
    QTest::newRow("off, accepted")
        << false << false << true << "Successfully added/removed login item." << false;
    QTest::newRow("on, refused") << true << true << false << "Could not add/remove login item."
                                 << false;
    QTest::newRow("off, refused: still on")
        << false << true << true << "Could not add/remove login item." << true;
}

void tst_LoginItems::checkbox()
{
    QFETCH(bool, wanted);
    QFETCH(bool, refuse);
    QFETCH(bool, enabledBefore);
    QFETCH(QString, line);
    QFETCH(bool, shown);
    TempStore store;
    FakeLoginItems items;
    if (enabledBefore)
        items.m_enabled.insert(QStringLiteral("org.scrivlet.Scrivlet-Helper"));
    items.refuse = refuse;
    FakeRunningApplications running;
    SettingsViewController panel(
        SettingsContext{store.notepad.get(), nullptr, &items, &running, [] {
                            return QStringList();
                        }});
    // Puts the box in the opposite state without a click, so that the one click below asks for the
    // wanted state. The count of one call at the end shows that this line made none.
    control<QCheckBox>(&panel, "autostartOption")->setChecked(!wanted);
    // Capturing starts after the panel is set up, so the one line expected is the click's.
    StdoutCapture out;
    QTest::mouseClick(control<QCheckBox>(&panel, "autostartOption"), Qt::LeftButton);
    QCOMPARE(out.lines(), QStringList{line});
    QCOMPARE(control<QCheckBox>(&panel, "autostartOption")->isChecked(), shown);
    QCOMPARE(items.calls, 1);
    QVERIFY(!store.defaults->contains("font")); // nothing of this in the store
}

void tst_LoginItems::checkboxOpensOnWhileTheHelperRuns()
{
    TempStore store;
    FakeLoginItems items;
    FakeRunningApplications running;
    // The first id differs from the helper's in the case of one letter, the second altogether;
    // neither may tick the box.
    running.ids = {QStringLiteral("org.scrivlet.scrivlet-helper"), QStringLiteral("other")};
    {
        SettingsViewController panel(
            SettingsContext{store.notepad.get(), nullptr, &items, &running, [] {
                                return QStringList();
                            }});
        QVERIFY(
            !control<QCheckBox>(&panel, "autostartOption")->isChecked()); // case differs: not ours
    }
    // The running programs are read when a panel is made, so a second panel is built after the
    // right id has joined the list.
    running.ids.append(QStringLiteral("org.scrivlet.Scrivlet-Helper"));
    SettingsViewController panel(
        SettingsContext{store.notepad.get(), nullptr, &items, &running, [] {
                            return QStringList();
                        }});
    QVERIFY(control<QCheckBox>(&panel, "autostartOption")->isChecked());
    // Showing the state must not change it: opening the panel makes no call to the login items.
    QCOMPARE(items.calls, 0);
}

void tst_LoginItems::helperLaunchCheck_data()
{
    QTest::addColumn<QStringList>("running");
    QTest::addColumn<bool>("launched");
    QTest::newRow("main program runs") << QStringList{"a", "org.scrivlet.Scrivlet"} << false;
    // The helper's own id is in the list, as it would be at login, and must not count as the main
    // program.
    QTest::newRow("not running") << QStringList{"org.scrivlet.Scrivlet-Helper"} << true;
    QTest::newRow("differs in case") << QStringList{"org.scrivlet.scrivlet"} << true;
}

void tst_LoginItems::helperLaunchCheck()
{
    QFETCH(QStringList, running);
    QFETCH(bool, launched);
    FakeRunningApplications apps;
    apps.ids = running;
    QStringList starts;
    // The helper is given the list of running programs, the main program's id and path, and a
    // function to start it, here one that records the path and reports success.
    Launcher::AppDelegate helper(apps, QStringLiteral("org.scrivlet.Scrivlet"),
                                 QStringLiteral("/prefix/bin/scrivlet"), [&](const QString &path) {
                                     starts << path;
                                     return true;
                                 });
    helper.applicationDidFinishLaunching();
    // One start with the given path when the main program is not running, none at all when it is.
    QCOMPARE(starts,
             launched ? QStringList{QStringLiteral("/prefix/bin/scrivlet")} : QStringList());
}

// Builds both layouts as empty files in a temporary folder and asks InstallLayout for the way from
// each program's folder to the other.
void tst_LoginItems::layoutPaths()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("libexec/scrivlet"));
    for (const char *file : {"bin/scrivlet", "libexec/scrivlet/scrivlet-helper"}) {
        QFile f(root.filePath(QLatin1String(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QCOMPARE(InstallLayout::helperPath(root.filePath(QStringLiteral("bin"))),
             root.filePath(QStringLiteral("libexec/scrivlet/scrivlet-helper")));
    QCOMPARE(InstallLayout::mainProgramPath(root.filePath(QStringLiteral("libexec/scrivlet"))),
             root.filePath(QStringLiteral("bin/scrivlet")));
    // The build tree: side by side, also where an installed Scrivlet sits
    // where the installed layout would look from it (a build in /tmp/x with
    // the package installed: /tmp/x/../../bin/scrivlet is /bin/scrivlet).
    const QDir build(root.filePath(QStringLiteral("src/build")));
    QVERIFY(build.mkpath(QStringLiteral(".")));
    for (const char *file : {"scrivlet", "scrivlet-helper"}) {
        QFile f(build.filePath(QLatin1String(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QCOMPARE(InstallLayout::helperPath(build.path()),
             build.filePath(QStringLiteral("scrivlet-helper")));
    QCOMPARE(InstallLayout::mainProgramPath(build.path()),
             build.filePath(QStringLiteral("scrivlet")));
    // A module counts without the execute bit (Debian installs them 0644).
    QVERIFY(!InstallLayout::gsettingsModulePath(build.path()).startsWith(build.path()));
    QFile module(build.filePath(QStringLiteral("scrivlet-gsettings.so")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    module.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(InstallLayout::gsettingsModulePath(build.path()),
             build.filePath(QStringLiteral("scrivlet-gsettings.so")));
}

// The checkbox tests use widgets, which need the QApplication that QTEST_MAIN makes.
QTEST_MAIN(tst_LoginItems)
#include "tst_LoginItems.moc"
