// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "store/NoteVersions.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

// Times of a simulated day: noon of a UTC day, so hour and day buckets are known.
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kNoon = 20000 * kDay + 12 * kHour;

class tst_NoteVersions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        versions().setClock(&m_now);
    }

    void typedOverNoteComesBackByteForByte_data();
    void typedOverNoteComesBackByteForByte();
    void foreignBytesComeBackAsStored();
    void onlyChangesOfStoredNotesAreKept();
    void versionsThinAsTheyAge();
    void theLastDaysOfChangesStayWhateverTheClockSays_data();
    void theLastDaysOfChangesStayWhateverTheClockSays();
    void allVersionsStayWithinTheBound();
    void aBigNoteKeepsOnlyItsLatestVersion();
    void theFileStaysAPlainStore();
    void aFullDiskStoresTheNoteWithoutItsVersion();
    void aForeignTableOfThatNameIsLeftAlone();

private:
    NoteVersions versions() { return NoteVersions(*m_store->defaults); }
    Notepad &notepad() { return *m_store->notepad; }
    // The note's stored value as SQLite holds it: its type and its bytes in hex.
    QByteArray storedBytes(const char *key);
    QStringList versionTexts(qint64 note);
    void save(qint64 note, const QString &text, qint64 at)
    {
        m_now = at;
        QVERIFY(notepad().saveNoteText(note, text));
    }

    std::unique_ptr<TempStore> m_store;
    qint64 m_now = kNoon;
};

QByteArray tst_NoteVersions::storedBytes(const char *key)
{
    sqlite3_stmt *raw = nullptr;
    sqlite3_prepare_v2(m_store->defaults->connection(),
                       "SELECT typeof(value) || ':' || hex(value) FROM defaults WHERE key = ?1", -1,
                       &raw, nullptr);
    const SqliteStatement query(raw);
    sqlite3_bind_text(raw, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return {};
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(raw, 0)));
}

QStringList tst_NoteVersions::versionTexts(qint64 note)
{
    QStringList texts;
    for (const NoteVersions::Version &version : versions().versionsOf(note))
        texts << versions().text(version, note).value_or(QStringLiteral("<gone>"));
    return texts;
}

void tst_NoteVersions::typedOverNoteComesBackByteForByte_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("plain") << QStringLiteral("shopping list")
                           << QByteArray("text:73686F7070696E67206C697374") << qint64(13);
    QTest::newRow("CR LF, emoji, NUL, no-break space")
        << QString::fromUtf8("a\r\nb\xF0\x9F\x98\x80\0c\xC2\xA0", 12)
        << QByteArray("text:610D0A62F09F98800063C2A0") << qint64(12);
    QTest::newRow("empty") << QString() << QByteArray("text:") << qint64(0);
    // Half a surrogate pair cannot be UTF-8: stored as its UTF-16 code units.
    QTest::newRow("lone surrogate")
        << QString(QChar(0xD800)) + u'x' << QByteArray("blob:00D87800") << qint64(4);
}

void tst_NoteVersions::typedOverNoteComesBackByteForByte()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, stored);
    QFETCH(qint64, bytes);
    save(2, before, kNoon);
    QCOMPARE(storedBytes("note-2"), stored);
    save(2, QStringLiteral("typed over it"), kNoon + kMinute);

    // A restart between the slip and the restore.
    m_store->reopen();
    const auto kept = versions().versionsOf(2);
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(kept[0].replacedAt.toMSecsSinceEpoch(), kNoon + kMinute);
    QCOMPARE(kept[0].bytes, bytes);
    QCOMPARE(kept[0].preview, before);
    QVERIFY(versions().restore(kept[0], 2));
    QCOMPARE(storedBytes("note-2"), stored);
    QCOMPARE(notepad().noteText(2), before);
    // The text the restore replaced is a version now: the restore can be undone.
    QCOMPARE(versionTexts(2).first(), QStringLiteral("typed over it"));
}

void tst_NoteVersions::foreignBytesComeBackAsStored()
{
    // Another program's bytes under a note: not UTF-8, and a blob of odd length.
    for (const char *sql : {"INSERT INTO defaults VALUES('note', 'text', CAST(x'61FF62' AS TEXT))",
                            "INSERT INTO defaults VALUES('note-3', 'text', x'414243')"}) {
        QCOMPARE(sqlite3_exec(m_store->defaults->connection(), sql, nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    save(1, QStringLiteral("new"), kNoon);
    save(3, QStringLiteral("new"), kNoon);
    QVERIFY(versions().restore(versions().versionsOf(1).at(0), 1));
    QVERIFY(versions().restore(versions().versionsOf(3).at(0), 3));
    QCOMPARE(storedBytes("note"), QByteArray("text:61FF62"));
    QCOMPARE(storedBytes("note-3"), QByteArray("blob:414243"));
}

void tst_NoteVersions::onlyChangesOfStoredNotesAreKept()
{
    save(1, QStringLiteral("first"), kNoon); // never stored before: nothing replaced
    save(1, QStringLiteral("first"), kNoon); // closed without an edit
    QVERIFY(notepad().setFont(QStringLiteral("Futura")));
    QVERIFY(notepad().setFont(QStringLiteral("SF Mono"))); // not a note
    QCOMPARE(versions().versionsOf(1).size(), size_t(0));
    QCOMPARE(versions().storedBytes(), 0);
    save(1, QStringLiteral("second"), kNoon);
    QCOMPARE(versionTexts(1), QStringList{QStringLiteral("first")});
    QCOMPARE(versions().versionsOf(2).size(), size_t(0));
    QVERIFY(!versions().restore({12345, {}, 0, {}}, 1));
    // A version restores only as the note, and with the time, it was listed with.
    const NoteVersions::Version first = versions().versionsOf(1).at(0);
    QVERIFY(!versions().restore(first, 2));
    QVERIFY(!versions().restore({first.id, first.replacedAt.addMSecs(1), 0, {}}, 1));
    QCOMPARE(notepad().noteText(1), QStringLiteral("second"));
    QCOMPARE(storedBytes("note-2"), QByteArray());
    // Nor is it shown for another note, or for another time.
    QCOMPARE(versions().text(first, 1), QStringLiteral("first"));
    QVERIFY(!versions().text(first, 2));
    QVERIFY(!versions().text({first.id, first.replacedAt.addMSecs(1), 0, {}}, 1));
    QVERIFY(!versions().text({12345, {}, 0, {}}, 1));
}

void tst_NoteVersions::versionsThinAsTheyAge()
{
    // t<n> is replaced at the n-th time, so it is the version of that moment.
    const qint64 times[] = {
        kNoon - 31 * kDay,                // t0: older than a month, the day before t1's
        kNoon - 5 * kDay + kHour,         // t1 and t2: the same day
        kNoon - 5 * kDay + 5 * kHour,     //
        kNoon - 3 * kHour + 10 * kMinute, // t3 and t4: the same hour
        kNoon - 3 * kHour + 40 * kMinute, //
        kNoon - 50 * kMinute,             // t5, t6, t7: the last hour
        kNoon - 20 * kMinute,             //
        kNoon,
    };
    save(1, QStringLiteral("t0"), times[0] - kDay);
    for (int i = 0; i < 8; ++i)
        save(1, QStringLiteral("t%1").arg(i + 1), times[i]);
    QCOMPARE(versionTexts(1), (QStringList{"t7", "t6", "t5", "t4", "t2", "t0"}));
    // Each note is thinned apart: another note's slip keeps all of note 1's.
    save(2, QStringLiteral("a"), kNoon);
    save(2, QStringLiteral("b"), kNoon);
    QCOMPARE(versionTexts(1).size(), 6);
}

void tst_NoteVersions::theLastDaysOfChangesStayWhateverTheClockSays_data()
{
    // Each save after the first makes a version: s<n> is the n-th text.
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("changes a month apart")
        << QList<qint64>{kNoon - 90 * kDay, kNoon - 60 * kDay, kNoon - 30 * kDay, kNoon}
        << QStringList{"s2", "s1", "s0"};
    QList<qint64> daily;
    QStringList lastThirty{"s31"}; // the one just made, then one a day
    for (int day = 0; day <= 32; ++day)
        daily << kNoon + day * kDay;
    for (int n = 30; n >= 1; --n)
        lastThirty << QStringLiteral("s%1").arg(n);
    QTest::newRow("a change a day: thirty days and today") << daily << lastThirty;
    QTest::newRow("clock set a year on")
        << QList<qint64>{kNoon - 2 * kDay, kNoon - kDay, kNoon, kNoon + 365 * kDay}
        << QStringList{"s2", "s1", "s0"};
    QTest::newRow("clock set back a year, then put right")
        << QList<qint64>{kNoon - kDay, kNoon, kNoon - 365 * kDay, kNoon - 364 * kDay, kNoon + kDay}
        << QStringList{"s3", "s2", "s1", "s0"};
    QTest::newRow("clock set back an hour")
        << QList<qint64>{kNoon, kNoon + 10 * kMinute, kNoon - 50 * kMinute}
        << QStringList{"s1", "s0"};
}

// Versions made last are listed first, and a clock that jumps takes none.
void tst_NoteVersions::theLastDaysOfChangesStayWhateverTheClockSays()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QStringList, kept);
    for (qsizetype n = 0; n < times.size(); ++n)
        save(1, QStringLiteral("s%1").arg(n), times[n]);
    QCOMPARE(versionTexts(1), kept);
    // Restoring the version listed first brings back the text replaced last.
    QVERIFY(versions().restore(versions().versionsOf(1).front(), 1));
    QCOMPARE(notepad().noteText(1), kept.front());
    QCOMPARE(versionTexts(1).front(), QStringLiteral("s%1").arg(times.size() - 1));
}

void tst_NoteVersions::allVersionsStayWithinTheBound()
{
    // 3 MB each: under the size a big note has, over a sixth of the bound.
    const qsizetype size = 3 * 1024 * 1024;
    for (int i = 0; i < 10; ++i)
        save(i % 2 + 1, QString(size, QChar(u'a' + i)), kNoon + i * kMinute);
    // Eight versions made ("a" to "h"), six fit in 20 MB: "a" and "b" went.
    QCOMPARE(versions().storedBytes(), 6 * size);
    QCOMPARE(versions().versionsOf(1).size(), size_t(3));
    QCOMPARE(versions().versionsOf(2).size(), size_t(3));
    QCOMPARE(versionTexts(1).last().at(0), QChar(u'c'));
}

void tst_NoteVersions::aBigNoteKeepsOnlyItsLatestVersion()
{
    const qsizetype big = 5 * 1000 * 1000;
    save(1, QStringLiteral("small"), kNoon);
    save(1, QString(big, u'x'), kNoon + kMinute);
    save(1, QString(big, u'y'), kNoon + 2 * kMinute);
    QCOMPARE(versionTexts(1).size(), 1);
    QCOMPARE(versionTexts(1).first(), QString(big, u'x'));
    // Small again: the big text just replaced is the latest; the one before goes.
    save(1, QStringLiteral("small again"), kNoon + 3 * kMinute);
    QCOMPARE(versionTexts(1), QStringList{QString(big, u'y')});
}

void tst_NoteVersions::theFileStaysAPlainStore()
{
    save(1, QStringLiteral("a"), kNoon);
    save(1, QStringLiteral("b"), kNoon);
    m_store->defaults.reset();
    m_store->notepad.reset();
    // A plain connection (an older Scrivlet, sqlite3): no trigger in the file,
    // the defaults rows as they were, and writes that keep no version.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_store->path()).constData(), &db), SQLITE_OK);
    const SqliteHandle owner(db);
    QStringList schema;
    sqlite3_exec(
        db, "SELECT type || ' ' || name FROM sqlite_master ORDER BY name",
        [](void *list, int, char **values, char **) {
            static_cast<QStringList *>(list)->append(QString::fromUtf8(values[0]));
            return 0;
        },
        &schema, nullptr);
    QCOMPARE(schema, (QStringList{"table defaults", "table note_versions",
                                  "index sqlite_autoindex_defaults_1"}));
    QCOMPARE(sqlite3_exec(db, "UPDATE defaults SET value = 'c' WHERE key = 'note'", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    m_store->reopen();
    QCOMPARE(notepad().noteText(1), QStringLiteral("c"));
    QCOMPARE(versionTexts(1), QStringList{QStringLiteral("a")});
}

void tst_NoteVersions::aFullDiskStoresTheNoteWithoutItsVersion()
{
    const QString old(300 * 1024, u'o');
    const QString typed(300 * 1024, u't');
    save(1, old, kNoon);
    QVERIFY(notepad().setFont(QStringLiteral("Futura")));
    m_store->notepad.reset();
    m_store->defaults.reset();
    const pid_t child = ::fork();
    if (child == 0) {
        UserDefaults defaults(m_store->path());
        Notepad notepad(defaults);
        // Room in the log for the note, not for the note and a copy of the old one.
        limitFileSize(700 * 1024);
        int failed = notepad.saveNoteText(1, typed) ? 0 : 1;
        failed |= notepad.noteText(1) == typed ? 0 : 2;
        failed |= notepad.versions().versionsOf(1).empty() ? 0 : 4;
        // A close's next write, with nothing new in it, still goes through.
        failed |= notepad.setFont(QStringLiteral("Futura")) ? 0 : 32;
        limitFileSize(RLIM_INFINITY);
        failed |= notepad.saveNoteText(1, QStringLiteral("small")) ? 0 : 8;
        failed |= notepad.versions().versionsOf(1).size() == 1 ? 0 : 16; // kept again
        ::_exit(failed);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void tst_NoteVersions::aForeignTableOfThatNameIsLeftAlone()
{
    m_store->notepad.reset();
    m_store->defaults.reset();
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_store->path()).constData(), &db), SQLITE_OK);
        const SqliteHandle owner(db);
        // Its rows would be refused: every note write with them.
        QCOMPARE(sqlite3_exec(db,
                              "DROP TABLE note_versions; CREATE TABLE note_versions(id INTEGER "
                              "PRIMARY KEY, key TEXT NOT NULL UNIQUE, replaced_at INTEGER NOT "
                              "NULL, size INTEGER NOT NULL, kind TEXT NOT NULL, value)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    m_store->reopen();
    for (const char *text : {"one", "two", "three"})
        QVERIFY(notepad().saveNoteText(1, QString::fromLatin1(text)));
    QCOMPARE(notepad().noteText(1), QStringLiteral("three"));
    QCOMPARE(versions().versionsOf(1).size(), size_t(0));
}

QTEST_GUILESS_MAIN(tst_NoteVersions)
#include "tst_NoteVersions.moc"
