// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "store/DailyCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

// Checks dated copies of a small SQLite store: how many are kept, and when a broken or emptied
// store is replaced from one. Tests write a note through UserDefaults, have DailyCopies copy the
// store under a date they supply, harm the file on disk, then call restoreIfDamaged() and compare
// both its message and the note read back. Passing the dates in lets several days go by within one
// run. The store lies under config and the copies under state, both inside a temporary directory
// that init() replaces before each run.
class tst_DailyCopies : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and each data row. The assignment deletes the
    // previous directory, so no store or copy carries over.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void aWeekOfCopiesIsKept();
    void damagedOrEmptiedStoreComesBackFromTheNewestSoundCopy_data();
    void damagedOrEmptiedStoreComesBackFromTheNewestSoundCopy();
    void restoreTheDiskHasNoRoomForPutsTheFileBack();
    void soundStoreIsLeftAlone();
    void aClockSetBackKeepsTheCopiesMadeSince();

private:
    QString storePath() const { return m_dir->filePath(QStringLiteral("config/defaults.sqlite")); }
    QString folder() const { return m_dir->filePath(QStringLiteral("state")); }
    // The UserDefaults object ends with this call, so it is gone before a test copies or
    // overwrites the file. A failed QVERIFY returns from this helper alone: the calling test is
    // marked as failed but goes on.
    void storeNote(const QString &text)
    {
        UserDefaults defaults(storePath());
        QVERIFY(defaults.setString("note", text));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_DailyCopies::aWeekOfCopiesIsKept()
{
    storeNote(QStringLiteral("text"));
    // Files that are not ours: never listed, never removed.
    const QStringList others = {"defaults-2026-02-01.sqlite-wal", "defaults-2026-2-01.sqlite",
                                "defaults-2026-02-0x.sqlite",     "old-defaults-2026-02-01.sqlite",
                                "defaults-2026_02_01.sqlite",     "defaults-2026-02-01.sqlite.txt"};
    // The folder is made here because the stray files have to be in place before the first copy,
    // so that each later clearing out meets them.
    QVERIFY(QDir().mkpath(folder()));
    for (const QString &other : others) {
        QFile file(folder() + u'/' + other);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    DailyCopies copies(storePath(), folder());
    // Nine days are copied, 1 to 9 March, and seven may stay: the copies of 1 and 2 March have to
    // be gone at the end.
    const QDate first(2026, 3, 1);
    for (int day = 0; day < 9; ++day)
        QVERIFY(copies.keepTodaysCopy(first.addDays(day)));
    const QString march9 = folder() + QStringLiteral("/defaults-2026-03-09.sqlite");
    // An unchanged modification time shows that the second call for 9 March succeeds without
    // writing the copy again.
    const QDateTime taken = QFileInfo(march9).lastModified();
    QVERIFY(copies.keepTodaysCopy(QDate(2026, 3, 9))); // one a day
    QCOMPARE(QFileInfo(march9).lastModified(), taken);
    // copies() gives full paths, newest date first. The order is part of the comparison below.
    QStringList names;
    for (const QString &copy : copies.copies())
        names << QFileInfo(copy).fileName();
    QCOMPARE(names, QStringList({"defaults-2026-03-09.sqlite", "defaults-2026-03-08.sqlite",
                                 "defaults-2026-03-07.sqlite", "defaults-2026-03-06.sqlite",
                                 "defaults-2026-03-05.sqlite", "defaults-2026-03-04.sqlite",
                                 "defaults-2026-03-03.sqlite"}));
    for (const QString &other : others)
        QVERIFY(QFile::exists(folder() + u'/' + other));
    // In Qt's permission flags 0x0070 covers the group and 0x0007 everyone else, so a zero result
    // means neither may read, write or run the copy.
    QCOMPARE(QFileInfo(march9).permissions() & 0x0077, 0); // the user's alone
    // Opening the copy as a store of its own shows that it is a complete database, not just a file
    // with the right name.
    QCOMPARE(UserDefaults(march9).stringForKey("note"), QStringLiteral("text"));
}

// harm picks how the store is broken, and restored is the note expected afterwards. Monday's note
// is expected in the one row where Tuesday's copy is unusable too.
void tst_DailyCopies::damagedOrEmptiedStoreComesBackFromTheNewestSoundCopy_data()
{
    QTest::addColumn<QString>("harm");
    QTest::addColumn<bool>("newestCopyDamaged");
    QTest::addColumn<QString>("restored");
    QTest::newRow("noise") << "noise" << false << "tuesday";
    QTest::newRow("noise, the newest copy damaged too") << "noise" << true << "monday";
    QTest::newRow("no bytes") << "truncate" << false << "tuesday";
    QTest::newRow("no rows") << "delete rows" << false << "tuesday";
}

void tst_DailyCopies::damagedOrEmptiedStoreComesBackFromTheNewestSoundCopy()
{
    QFETCH(QString, harm);
    QFETCH(bool, newestCopyDamaged);
    QFETCH(QString, restored);
    // The two copies hold different notes, so the note read at the end tells which of them was
    // used.
    DailyCopies copies(storePath(), folder());
    storeNote(QStringLiteral("monday"));
    QVERIFY(copies.keepTodaysCopy(QDate(2026, 3, 2)));
    storeNote(QStringLiteral("tuesday"));
    QVERIFY(copies.keepTodaysCopy(QDate(2026, 3, 3)));
    if (newestCopyDamaged) {
        QFile copy(copies.fileFor(QDate(2026, 3, 3)));
        QVERIFY(copy.open(QIODevice::ReadWrite));
        // Writing starts just past the 100 bytes of the SQLite file header. The header stays
        // intact, so a check of the header alone would take this copy for sound.
        copy.seek(100);
        copy.write(QByteArray(60000, '\x5a'));
    }
    // Filled in for the noise rows alone, where the end of the test compares it with the file set
    // aside.
    QByteArray found;
    if (harm == u"delete rows") {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
        // This leaves a valid database without rows, which the message has to call empty, not
        // damaged.
        QCOMPARE(sqlite3_exec(db, "DELETE FROM defaults", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        // The QFile ends with this block, which flushes and closes the file before
        // restoreIfDamaged() looks at it.
        QFile store(storePath());
        QVERIFY(store.open(QIODevice::ReadWrite));
        if (harm == u"truncate") {
            QVERIFY(store.resize(0));
        } else {
            found = QByteArray("not a database any more ").repeated(4000);
            // ReadWrite keeps the old contents, so they are cut off first. The file then holds
            // exactly the 96000 bytes of found (24 characters, 4000 times), as the comparison at
            // the end requires.
            QVERIFY(store.resize(0));
            store.write(found);
        }
    }

    const QString said = copies.restoreIfDamaged();
    QVERIFY2(said.contains(u"restored your notes from its copy of"), qPrintable(said));
    QVERIFY(said.contains(harm == u"noise" ? u"was damaged" : u"was empty"));
    UserDefaults defaults(storePath());
    QVERIFY(defaults.openingProblem().isEmpty());
    QCOMPARE(defaults.stringForKey("note"), restored);
    const QStringList aside =
        QDir(QFileInfo(storePath()).absolutePath())
            .entryList({QStringLiteral("defaults.sqlite.corrupt-*")})
            .filter(QRegularExpression(QStringLiteral("corrupt-[-0-9]+$"))); // not its -wal, -shm
    QVERIFY2(aside.size() == 1, qPrintable(aside.join(u' ')));
    QVERIFY(said.contains(aside.first()));
    if (!found.isEmpty()) {
        QFile kept(QFileInfo(storePath()).absolutePath() + u'/' + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), found); // never deleted, never written to
    }
}

// A damaged store on a nearly full disk: the copy's notes do not fit into a
// fresh file. The one found stays in place, said so, and a start with room
// restores it then.
void tst_DailyCopies::restoreTheDiskHasNoRoomForPutsTheFileBack()
{
    DailyCopies copies(storePath(), folder());
    // The note takes over 307000 bytes, more than the file size limit set below, so a store
    // holding it cannot be written under that limit.
    const QString note = QString(300 * 1024, u'm') + QStringLiteral("onday");
    storeNote(note);
    QVERIFY(copies.keepTodaysCopy(QDate(2026, 3, 2)));
    const QByteArray found = QByteArray("not a database any more ").repeated(4000);
    {
        QFile store(storePath());
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(store.write(found), found.size());
    }
    // The limit plays the full disk: 204800 bytes leave room for the 96000 bytes of found but not
    // for the note.
    limitFileSize(200 * 1024);
    const QString said = copies.restoreIfDamaged();
    // Lifted before the first check, because a failing QVERIFY2 returns from the test and would
    // leave the limit on for the tests after it.
    limitFileSize(RLIM_INFINITY);
    QVERIFY2(said.contains(u"could not restore your notes from its copy of"), qPrintable(said));
    QFile store(storePath());
    QVERIFY(store.open(QIODevice::ReadOnly));
    QCOMPARE(store.readAll(), found);
    // The damaged file is back under its own name, so nothing set aside may remain beside it.
    QCOMPARE(QDir(QFileInfo(storePath()).absolutePath())
                 .entryList({QStringLiteral("defaults.sqlite.corrupt-*")}),
             QStringList());

    // The same call now succeeds, which shows that the failed attempt left the copy usable and the
    // damage still recognisable.
    QVERIFY(copies.restoreIfDamaged().contains(u"restored your notes from its copy of"));
    UserDefaults defaults(storePath());
    QCOMPARE(defaults.stringForKey("note"), note);
}

void tst_DailyCopies::soundStoreIsLeftAlone()
{
    DailyCopies copies(storePath(), folder());
    storeNote(QStringLiteral("monday"));
    QVERIFY(copies.keepTodaysCopy(QDate(2026, 3, 2)));
    // The store is now newer than its copy, so a needless restore would show up as the note going
    // back to "monday".
    storeNote(QStringLiteral("tuesday, not copied yet"));
    QCOMPARE(copies.restoreIfDamaged(), QString());
    QCOMPARE(UserDefaults(storePath()).stringForKey("note"),
             QStringLiteral("tuesday, not copied yet"));
    // No copies: a damaged store is left to the store's own salvage.
    QVERIFY(QDir(folder()).removeRecursively());
    QFile store(storePath());
    QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write(QByteArray(70000, 'x'));
    // Closed by hand, as store stays in scope to the end of the test and its bytes have to reach
    // the file before the calls below.
    store.close();
    QCOMPARE(copies.restoreIfDamaged(), QString());
    QCOMPARE(QFileInfo(storePath()).size(), 70000);
}

// A clock set back a year (a dead clock battery): the copies made since are
// named before a week of older ones and hold the newest notes; they stay,
// the older ones go first, and a store emptied then is restored from them.
void tst_DailyCopies::aClockSetBackKeepsTheCopiesMadeSince()
{
    DailyCopies copies(storePath(), folder());
    storeNote(QStringLiteral("before"));
    const QDate first(2026, 3, 1);
    for (int day = 0; day < 7; ++day)
        QVERIFY(copies.keepTodaysCopy(first.addDays(day)));
    storeNote(QStringLiteral("newest"));
    // Seven copies already exist, so these two push two out. Going by date alone the 2025 copies
    // would be dropped; instead 1 and 2 March 2026 have to go.
    QVERIFY(copies.keepTodaysCopy(QDate(2025, 3, 1)));
    QVERIFY(copies.keepTodaysCopy(QDate(2025, 3, 2)));
    QStringList names;
    // In defaults-2026-03-07.sqlite the date starts at index 9 and is 10 characters long. The list
    // is still ordered by that date, not by when a copy was made.
    for (const QString &copy : copies.copies())
        names << QFileInfo(copy).fileName().mid(9, 10);
    QCOMPARE(names, QStringList({"2026-03-07", "2026-03-06", "2026-03-05", "2026-03-04",
                                 "2026-03-03", "2025-03-02", "2025-03-01"}));
    QCOMPARE(UserDefaults(copies.fileFor(QDate(2025, 3, 2))).stringForKey("note"),
             QStringLiteral("newest"));
    // Emptied while the clock is still back: it comes back from the copy made last.
    QVERIFY(QFile::resize(storePath(), 0));
    // The date passed is the set-back one. The copy with the latest name, 2026-03-07, holds
    // "before", so reading "newest" afterwards shows that a 2025 copy was used.
    const QString said = copies.restoreIfDamaged(QDate(2025, 3, 2));
    QVERIFY2(said.contains(u"restored your notes"), qPrintable(said));
    QCOMPARE(UserDefaults(storePath()).stringForKey("note"), QStringLiteral("newest"));
}

QTEST_GUILESS_MAIN(tst_DailyCopies)
#include "tst_DailyCopies.moc"
