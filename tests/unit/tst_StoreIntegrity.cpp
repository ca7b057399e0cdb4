// SPDX-License-Identifier: GPL-3.0-or-later
// The store when the world around it is not as Scrivlet left it: another
// program removed, damaged or replaced its file, left bytes in it that
// Scrivlet would not write, or named its folder in bytes that are not UTF-8.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>

#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kRewritten = QStringLiteral(
    "The notes file was removed or damaged by another program; Scrivlet wrote your notes again.");

// What is stored under key, as SQLite holds it: its type and bytes in hex.
QByteArray rawValue(const QString &path, const char *key)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "SELECT typeof(value) || ':' || hex(value) FROM defaults WHERE key = ?1",
                       -1, &query, nullptr);
    sqlite3_bind_text(query, 1, key, -1, SQLITE_STATIC);
    QByteArray value;
    if (sqlite3_step(query) == SQLITE_ROW)
        value = reinterpret_cast<const char *>(sqlite3_column_text(query, 0));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return value;
}

void exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

QStringList entriesBeside(const QString &path, const QString &prefix)
{
    return QDir(QFileInfo(path).absolutePath())
        .entryList({QFileInfo(path).fileName() + prefix + u'*'}, QDir::Files);
}

// A store as a sync tool delivers it: complete in one file, no log beside.
void makeStore(const QString &path, const QList<std::pair<const char *, QString>> &notes)
{
    UserDefaults copy(path);
    for (const auto &[key, text] : notes)
        QVERIFY(copy.setString(key, text));
}

QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    while (const dirent *entry = dir ? ::readdir(dir) : nullptr) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    if (dir)
        ::closedir(dir);
    return names;
}

} // namespace

class tst_StoreIntegrity : public QObject
{
    Q_OBJECT

private slots:
    void fileRemovedOrDamagedIsWrittenAgain_data();
    void fileRemovedOrDamagedIsWrittenAgain();
    void rewriteTheDiskHasNoRoomForIsNotHalfDone();
    void damagedPageFoundByAWriteOnAFullDisk();
    void storePutInOurPlaceIsTakenNotWrittenOver();
    void logOfAnEarlierFileIsNotReplayedAtStart();
    void logCopiedWithItsFileIsApplied_data();
    void logCopiedWithItsFileIsApplied();
    void logRemovedWhileRunningLosesNoWrite_data();
    void logRemovedWhileRunningLosesNoWrite();
    void foreignBytesGoBackAsTheyWereUnlessEdited_data();
    void foreignBytesGoBackAsTheyWereUnlessEdited();
    void leadingU_FEFFIsTheNotesFirstCharacter();
    void folderNamedInBytesNotUtf8IsUsedAsNamed_data();
    void folderNamedInBytesNotUtf8IsUsedAsNamed();
};

void tst_StoreIntegrity::fileRemovedOrDamagedIsWrittenAgain_data()
{
    QTest::addColumn<QString>("harm");
    QTest::addColumn<bool>("writeAfter"); // else Scrivlet quits without a write
    QTest::addColumn<bool>("keptAside");
    for (const bool write : {true, false}) {
        const char *when = write ? ", then a save" : ", then quit";
        QTest::addRow("removed with its log%s", when) << "rm all" << write << false;
        QTest::addRow("removed alone%s", when) << "rm file" << write << true;
        QTest::addRow("truncated to 0%s", when) << "truncate" << write << true;
        QTest::addRow("8 KiB of noise at its start%s", when) << "noise" << write << true;
    }
}

void tst_StoreIntegrity::fileRemovedOrDamagedIsWrittenAgain()
{
    QFETCH(QString, harm);
    QFETCH(bool, writeAfter);
    QFETCH(bool, keptAside);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cfg/defaults.sqlite"));
    QStringList told;
    {
        UserDefaults defaults(path);
        defaults.setProblemHandler([&told](const QString &problem) { told << problem; });
        QVERIFY(defaults.setString("note-1", QStringLiteral("first note")));
        QVERIFY(defaults.setString("note-2", QStringLiteral("second note")));
        QVERIFY(defaults.setDouble("fontSize", 17.5));
        if (harm.startsWith(u"rm")) {
            QVERIFY(QFile::remove(path));
            if (harm == u"rm all") {
                QFile::remove(path + QStringLiteral("-wal"));
                QFile::remove(path + QStringLiteral("-shm"));
            }
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (harm == u"truncate") {
                QVERIFY(file.resize(0));
            } else {
                QByteArray noise(8192, '\0');
                QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()),
                                              noise.size() / 4);
                QCOMPARE(file.write(noise), 8192);
            }
        }
        if (writeAfter) {
            QVERIFY(defaults.setString("note-1", QStringLiteral("first note, edited")));
            QVERIFY(defaults.setString("note-3", QStringLiteral("third")));
            QCOMPARE(told, QStringList{kRewritten}); // once, not at every write
        }
    }
    if (!writeAfter)
        QCOMPARE(told, QStringList{kRewritten});
    QCOMPARE(entriesBeside(path, QStringLiteral(".corrupt-")).isEmpty(), !keptAside);

    UserDefaults again(path);
    QVERIFY(again.openingProblem().isEmpty());
    QCOMPARE(again.stringForKey("note-1"),
             writeAfter ? QStringLiteral("first note, edited") : QStringLiteral("first note"));
    QCOMPARE(again.stringForKey("note-2"), QStringLiteral("second note"));
    QCOMPARE(again.doubleForKey("fontSize"), 17.5);
}

// Damaged on a nearly full disk: no fresh file can hold the notes again.
// They stay in memory, said so, and no later save leaves a file holding some
// of them (the others would read as gone at the next start).
void tst_StoreIntegrity::rewriteTheDiskHasNoRoomForIsNotHalfDone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite"));
    const QString big(200 * 1024, u'n');
    QStringList told;
    {
        UserDefaults defaults(path);
        defaults.setProblemHandler([&told](const QString &problem) { told << problem; });
        for (const char *key : {"note-1", "note-2", "note-3"})
            QVERIFY(defaults.setString(key, big + QLatin1String(key)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(8192, 'x')), 8192);
        file.close();
        limitFileSize(300 * 1024);
        const bool stored = defaults.setDouble("fontSize", 17.5);
        limitFileSize(RLIM_INFINITY);
        QCOMPARE(told,
                 QStringList{kRewritten +
                             QStringLiteral(" It is kept in memory only until Scrivlet quits.")});
        QVERIFY(!defaults.isPersistent());
        QVERIFY(stored);
        // Room again: an edit waits in memory with the rest.
        QVERIFY(defaults.setString("note-1", QStringLiteral("edited")));
        QCOMPARE(defaults.stringForKey("note-2"), big + QStringLiteral("note-2"));
    }
    // What was there stays in its place, for the next start to restore or
    // salvage (the notes as last stored), rather than a file holding none
    // or some of them; nothing half made is left beside it.
    QCOMPARE(
        QDir(dir.path()).entryList({QStringLiteral("*replacing*")}, QDir::Files | QDir::Hidden),
        QStringList());
    UserDefaults again(path);
    QCOMPARE(again.stringForKey("note-1"), big + QStringLiteral("note-1"));
    QCOMPARE(again.stringForKey("note-2"), big + QStringLiteral("note-2"));
}

// A page the open does not read (the middle of a long note), found damaged
// by the write that replaces it, on a disk with no room for a fresh store:
// the notes stay in memory, the file stays as it is, and the message says so
// rather than naming a file it was moved to.
void tst_StoreIntegrity::damagedPageFoundByAWriteOnAFullDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite"));
    const QString big(200 * 1024, u'n');
    {
        UserDefaults defaults(path);
        QVERIFY(defaults.setString("note-1", big));
        QVERIFY(defaults.setString("note-2", QStringLiteral("second")));
    }
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 4 * 65536);
        QVERIFY(file.seek(file.size() - 2 * 65536)); // inside note 1's chain of pages
        QCOMPARE(file.write(QByteArray(65536, 'x')), 65536);
    }
    const QByteArray damaged = bytes();

    QStringList told;
    UserDefaults defaults(path);
    defaults.setProblemHandler([&told](const QString &problem) { told << problem; });
    QVERIFY(defaults.isPersistent());
    limitFileSize(64 * 1024);
    const bool stored = defaults.setString("note-1", QStringLiteral("replaced"));
    limitFileSize(RLIM_INFINITY);
    QVERIFY(stored);
    QVERIFY(!defaults.isPersistent());
    QCOMPARE(told, QStringList{QStringLiteral("The store file %1 was damaged, and Scrivlet could "
                                              "not put a fresh store in its place (is the disk "
                                              "full?); it is left as it was. Your notes are kept "
                                              "in memory only until Scrivlet quits.")
                                   .arg(path)});
    QCOMPARE(defaults.stringForKey("note-1"), QStringLiteral("replaced"));
    // The note after the damaged one is read past it.
    QCOMPARE(defaults.stringForKey("note-2"), QStringLiteral("second"));
    QCOMPARE(bytes(), damaged);
    QCOMPARE(QDir(dir.path())
                 .entryList({QStringLiteral("*corrupt*"), QStringLiteral("*replacing*")},
                            QDir::Files | QDir::Hidden),
             QStringList());
}

void tst_StoreIntegrity::storePutInOurPlaceIsTakenNotWrittenOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite"));
    const QString arriving = dir.filePath(QStringLiteral("arriving.sqlite"));
    makeStore(arriving,
              {{"note-1", QStringLiteral("newer note 1")}, {"note-2", QStringLiteral("note 2")}});
    QStringList told;
    {
        UserDefaults defaults(path);
        defaults.setProblemHandler([&told](const QString &problem) { told << problem; });
        QVERIFY(defaults.setString("note-1", QStringLiteral("older note 1")));
        QVERIFY(defaults.setString("note-2", QStringLiteral("note 2")));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
        QCOMPARE(
            ::rename(QFile::encodeName(arriving).constData(), QFile::encodeName(path).constData()),
            0);

        // Typed over the old note 1: not over the one that arrived.
        QVERIFY(!defaults.setString("note-1", QStringLiteral("older note 1, typed on")));
        QCOMPARE(told.size(), 1);
        QVERIFY(told.first().contains(QStringLiteral("marker line")));
        QVERIFY(defaults.writeProblem().isEmpty()); // nothing is wrong with the file
        // Note 2 arrived as it was: typing over it goes in.
        QVERIFY(defaults.setString("note-2", QStringLiteral("note 2, typed on")));
        // Once what arrived is read, typing goes over it.
        QCOMPARE(defaults.stringForKey("note-1"), QStringLiteral("newer note 1"));
        QVERIFY(defaults.setString("note-1", QStringLiteral("newer note 1, typed on")));
        QCOMPARE(told.size(), 1);
    }
    QCOMPARE(entriesBeside(path, QStringLiteral(".log-of-replaced-file-*-wal")).size(), 1);
    QCOMPARE(rawValue(path, "note-1"),
             "text:" + QByteArray("newer note 1, typed on").toHex().toUpper());
    UserDefaults again(path);
    QCOMPARE(again.stringForKey("note-1"), QStringLiteral("newer note 1, typed on"));
    QCOMPARE(again.stringForKey("note-2"), QStringLiteral("note 2, typed on"));
}

void tst_StoreIntegrity::logOfAnEarlierFileIsNotReplayedAtStart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite"));
    const QString arriving = dir.filePath(QStringLiteral("arriving.sqlite"));
    makeStore(arriving, {{"note-1", QStringLiteral("arrived while Scrivlet was stopped")}});
    // A run ended by SIGKILL: its last save only in the log.
    const pid_t child = ::fork();
    if (child == 0) {
        auto *defaults = new UserDefaults(path);
        (void)defaults->setString("note-1", QStringLiteral("saved just before the kill"));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    QCOMPARE(::rename(QFile::encodeName(arriving).constData(), QFile::encodeName(path).constData()),
             0);

    UserDefaults defaults(path);
    QCOMPARE(defaults.stringForKey("note-1"), QStringLiteral("arrived while Scrivlet was stopped"));
    QVERIFY(defaults.openingProblem().contains(QStringLiteral("not applied")));
    QVERIFY(QFileInfo(defaults.openingProblem().section(u' ', -1).chopped(1)).size() > 0);
    // The same start again: the log beside it now is its own.
    QVERIFY(defaults.setString("note-2", QStringLiteral("x")));
    UserDefaults again(path);
    QVERIFY(again.openingProblem().isEmpty());
}

void tst_StoreIntegrity::logCopiedWithItsFileIsApplied_data()
{
    QTest::addColumn<bool>("timesKept");
    QTest::addColumn<QString>("shown");
    // As cp -a or rsync -a copy a home folder to another machine.
    QTest::newRow("copied with its times") << true << QStringLiteral("saved after the checkpoint");
    // Nothing then tells the log from one left by another file: it stays aside.
    QTest::newRow("copied without them") << false << QStringLiteral("checkpointed");
}

// A backup of the folder taken while Scrivlet runs (or after a kill), put
// back elsewhere: the files have new numbers, the log is still the file's own.
void tst_StoreIntegrity::logCopiedWithItsFileIsApplied()
{
    QFETCH(bool, timesKept);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString here = dir.filePath(QStringLiteral("here"));
    const QString there = dir.filePath(QStringLiteral("there"));
    QVERIFY(QDir().mkpath(here) && QDir().mkpath(there));
    UserDefaults running(here + QStringLiteral("/defaults.sqlite"));
    QVERIFY(running.setString("note-1", QStringLiteral("checkpointed")));
    QTRY_VERIFY_WITH_TIMEOUT(!running.isCheckpointPending(), 10000);
    QVERIFY(running.setString("note-1", QStringLiteral("saved after the checkpoint")));
    QVERIFY(QFileInfo(here + QStringLiteral("/defaults.sqlite-wal")).size() > 0);
    for (const QString &name : QDir(here).entryList(QDir::Files | QDir::Hidden)) {
        const QString to = there + u'/' + name;
        QVERIFY(QFile::copy(here + u'/' + name, to));
        struct stat from
        {
        };
        QCOMPARE(::stat(QFile::encodeName(here + u'/' + name).constData(), &from), 0);
        const struct timespec times[2] = {from.st_atim, from.st_mtim};
        if (timesKept)
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0), 0);
    }

    const QString path = there + QStringLiteral("/defaults.sqlite");
    UserDefaults carried(path);
    QCOMPARE(carried.stringForKey("note-1"), shown);
    QCOMPARE(carried.openingProblem().isEmpty(), timesKept);
    QCOMPARE(entriesBeside(path, QStringLiteral(".log-of-another-file-*-wal")).size(),
             timesKept ? 0 : 1);
}

void tst_StoreIntegrity::logRemovedWhileRunningLosesNoWrite_data()
{
    QTest::addColumn<QString>("harm");
    QTest::newRow("log removed") << "rm log";
    QTest::newRow("log and shared memory removed") << "rm both";
    QTest::newRow("log removed, a reader's empty one in its place") << "empty log";
    QTest::newRow("another store's log in its place") << "other log";
}

// Another program removes the log (a cleanup of "-wal" files) while writes
// wait in it for the checkpoint: nothing reported stored is lost to a kill.
void tst_StoreIntegrity::logRemovedWhileRunningLosesNoWrite()
{
    QFETCH(QString, harm);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.sqlite"));
    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    const QByteArray log = QFile::encodeName(path + QStringLiteral("-wal"));
    // Runs ended by SIGKILL: their last saves only in their logs.
    const auto killedRun = [](const QString &store,
                              const std::function<void(UserDefaults &)> &run) {
        const pid_t child = ::fork();
        if (child == 0) {
            run(*new UserDefaults(store));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    QCOMPARE(killedRun(other,
                       [](UserDefaults &defaults) {
                           if (!defaults.setString("note-1", QStringLiteral("another store's")))
                               ::_exit(1);
                       }),
             0);
    QCOMPARE(killedRun(path,
                       [&](UserDefaults &defaults) {
                           if (!defaults.setString("note-1", QStringLiteral("first")))
                               ::_exit(1);
                           if (::unlink(log.constData()) != 0)
                               ::_exit(2);
                           if (harm == u"rm both")
                               (void)::unlink(QFile::encodeName(path + QStringLiteral("-shm")));
                           if (harm == u"empty log")
                               ::close(::open(log.constData(), O_CREAT | O_WRONLY, 0600));
                           if (harm == u"other log" &&
                               !QFile::copy(other + QStringLiteral("-wal"), QFile::decodeName(log)))
                               ::_exit(3);
                           if (!defaults.setString("note-2", QStringLiteral("second")))
                               ::_exit(4);
                       }),
             0);

    UserDefaults again(path);
    QCOMPARE(again.stringForKey("note-1"), QStringLiteral("first"));
    QCOMPARE(again.stringForKey("note-2"), QStringLiteral("second"));
    QCOMPARE(entriesBeside(path, QStringLiteral(".log-of-another-file-*-wal")).size(),
             harm == u"other log" ? 1 : 0);
}

void tst_StoreIntegrity::foreignBytesGoBackAsTheyWereUnlessEdited_data()
{
    QTest::addColumn<QByteArray>("insert");
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("invalid UTF-8 as text")
        << QByteArray("INSERT INTO defaults VALUES('note-2', 'text', CAST(x'61ff6220fe' AS TEXT))")
        << QByteArray("text:61FF6220FE");
    QTest::newRow("a surrogate half in UTF-8")
        << QByteArray("INSERT INTO defaults VALUES('note-2', 'text', CAST(x'61eda080' AS TEXT))")
        << QByteArray("text:61EDA080");
    QTest::newRow("odd-length UTF-16 blob")
        << QByteArray("INSERT INTO defaults VALUES('note-2', 'text', x'6100620063')")
        << QByteArray("blob:6100620063");
}

void tst_StoreIntegrity::foreignBytesGoBackAsTheyWereUnlessEdited()
{
    QFETCH(QByteArray, insert);
    QFETCH(QByteArray, raw);
    TempStore store;
    store.defaults.reset();
    store.notepad.reset();
    exec(store.path(), insert.constData());
    store.reopen();
    QVERIFY(store.defaults->holdsInexactText("note-2"));
    const QString shown = store.notepad->noteText(2);
    QVERIFY(store.notepad->saveNoteText(2, shown)); // closed without an edit
    QCOMPARE(rawValue(store.path(), "note-2"), raw);
    store.reopen();
    QCOMPARE(rawValue(store.path(), "note-2"), raw);

    QVERIFY(store.notepad->saveNoteText(2, shown + u'!'));
    QVERIFY(rawValue(store.path(), "note-2") != raw);
    QVERIFY(!store.defaults->holdsInexactText("note-2"));
    QCOMPARE(store.notepad->noteText(2), shown + u'!');
}

// UTF-8 that starts with EF BB BF (another program's, or a note whose first
// character is U+FEFF) reads with that character: an edit keeps it.
void tst_StoreIntegrity::leadingU_FEFFIsTheNotesFirstCharacter()
{
    TempStore store;
    store.defaults.reset();
    store.notepad.reset();
    exec(store.path(), "INSERT INTO defaults VALUES('note-2', 'text', CAST(x'efbbbf61' AS TEXT))");
    store.reopen();
    QVERIFY(!store.defaults->holdsInexactText("note-2"));
    QCOMPARE(store.notepad->noteText(2), QStringLiteral("\uFEFFa"));
    QVERIFY(store.notepad->saveNoteText(2, store.notepad->noteText(2) + u'!'));
    QCOMPARE(rawValue(store.path(), "note-2"), QByteArray("text:EFBBBF6121"));
}

void tst_StoreIntegrity::folderNamedInBytesNotUtf8IsUsedAsNamed_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("suffix"); // under the variable's folder
    QTest::newRow("XDG_CONFIG_HOME") << QByteArray("XDG_CONFIG_HOME") << QByteArray();
    QTest::newRow("HOME") << QByteArray("HOME") << QByteArray("/.config");
}

void tst_StoreIntegrity::folderNamedInBytesNotUtf8IsUsedAsNamed()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, suffix);
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9-\xff\xfe";
    const QByteArray saved = qgetenv(variable);
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv(variable, saved);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    });
    if (variable == "HOME")
        qunsetenv("XDG_CONFIG_HOME");
    qputenv(variable, folder);
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const QByteArray store = folder + suffix + "/org.example.Bytes/defaults.sqlite";
    {
        UserDefaults defaults(UserDefaults::defaultPath(QStringLiteral("org.example.Bytes")));
        QVERIFY(defaults.isPersistent());
        QVERIFY(defaults.setString("note", QStringLiteral("stored where the bytes say")));
    }
    struct stat info
    {
    };
    QCOMPARE(::stat(store.constData(), &info), 0);
    // Nothing made at the folder Qt would have read the name as (Qt lists
    // neither, so the folder is read as bytes).
    QCOMPARE(namesIn(QFile::encodeName(dir.path())),
             QList<QByteArray>{folder.mid(folder.lastIndexOf('/') + 1)});
    UserDefaults again(
        QString::fromUtf8("/proc/self/fd/") +
        QString::number(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) +
        QString::fromUtf8(suffix + "/org.example.Bytes/defaults.sqlite"));
    QCOMPARE(again.stringForKey("note"), QStringLiteral("stored where the bytes say"));
}

QTEST_GUILESS_MAIN(tst_StoreIntegrity)
#include "tst_StoreIntegrity.moc"
