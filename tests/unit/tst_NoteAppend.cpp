// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "store/NoteAppend.h"
#include "store/RecoveryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

// Text added to a note no editor shows: after what the note shows next,
// never over typing that waits for it.
class tst_NoteAppend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void joined_data();
    void joined();
    void waitingTypingIsKept_data();
    void waitingTypingIsKept();
    void refusedWhereTheStoreCannotKeepIt();
    void readOnlyCopyWritesNothing();
    void damagedFileIsNoEmptyStore();
    void copyArrivingUnderTheWriteTakesTheText();

private:
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<RecoveryStore> m_recovery;
    QString stateFolder() const { return m_store->dir.filePath(QStringLiteral("state")); }
};

void tst_NoteAppend::init()
{
    m_store = std::make_unique<TempStore>();
    m_recovery = std::make_unique<RecoveryStore>(stateFolder());
}

void tst_NoteAppend::joined_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("on a line of its own") << "one"
                                          << "two"
                                          << "one\ntwo";
    QTest::newRow("after a final line break") << "one\n"
                                              << "two\n"
                                              << "one\ntwo\n";
    QTest::newRow("after a final CR") << "one\r"
                                      << "two"
                                      << "one\rtwo";
    QTest::newRow("into an empty note") << ""
                                        << "two"
                                        << "two";
    QTest::newRow("nothing to add") << "one"
                                    << ""
                                    << "one";
    QTest::newRow("in the note's CR LF") << "a\r\nb"
                                         << "x\ny\r\nz\r"
                                         << "a\r\nb\r\nx\r\ny\r\nz\r\n";
    QTest::newRow("in the note's CR") << "a\rb\nc"
                                      << "x\ny"
                                      << "a\rb\nc\rx\ry";
    // The note's own mixed line breaks stay as they are.
    QTest::newRow("the note untouched") << "a\nb\r\nc"
                                        << "x"
                                        << "a\nb\r\nc\nx";
    QTest::newRow("odd characters kept")
        << QStringLiteral("n\u00a0") << QStringLiteral("\u2028\U0001F600") + QChar(0)
        << QStringLiteral("n\u00a0\n\u2028\U0001F600") + QChar(0);
}

void tst_NoteAppend::joined()
{
    QFETCH(QString, note);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(NoteAppend::joined(note, text), expected);
}

void tst_NoteAppend::waitingTypingIsKept_data()
{
    QTest::addColumn<QString>("base");   // what the waiting typing was typed over; null: none
    QTest::addColumn<QString>("stored"); // expected in the store after the append
    QTest::addColumn<bool>("fileKept");  // the recovery file is still there
    QTest::newRow("no typing waits") << QString() << "stored\nadded" << false;
    QTest::newRow("typing over the stored text goes first") << "stored"
                                                            << "stored typed\nadded" << false;
    QTest::newRow("typing over an older version stays beside it") << "older"
                                                                  << "stored\nadded" << true;
}

void tst_NoteAppend::waitingTypingIsKept()
{
    QFETCH(QString, base);
    QFETCH(QString, stored);
    QFETCH(bool, fileKept);
    QVERIFY(m_store->notepad->saveNoteText(2, QStringLiteral("stored")));
    if (!base.isNull())
        QVERIFY(m_recovery->write(2, QStringLiteral("stored typed"), base));
    RecoveryStore recovery(stateFolder()); // as a run after the one that typed
    (void)recovery.load();
    QString error;
    QVERIFY(NoteAppend::toStore(*m_store->notepad, &recovery, 2, QStringLiteral("added"), &error));
    m_store->reopen();
    QCOMPARE(m_store->notepad->noteText(2), stored);
    QCOMPARE(QFile::exists(recovery.fileFor(2)), fileKept);
    // What the next editor shows holds both: nothing typed is lost.
    RecoveryStore next(stateFolder());
    (void)next.load();
    const QString shown = next.textToShow(2, m_store->notepad->noteText(2));
    QVERIFY(shown.contains(QStringLiteral("added")));
    QVERIFY(base.isNull() || shown.contains(QStringLiteral("stored typed")));
}

void tst_NoteAppend::refusedWhereTheStoreCannotKeepIt()
{
    // A store in memory only would lose the text at quit: refused, said why.
    QDir().mkpath(m_store->dir.filePath(QStringLiteral("blocked")));
    const QString blocked = m_store->dir.filePath(QStringLiteral("blocked/defaults.sqlite"));
    QDir().mkpath(blocked); // a folder where the file should be
    UserDefaults defaults(blocked);
    Notepad notepad(defaults);
    QVERIFY(!notepad.isPersistent());
    QString error;
    QVERIFY(!NoteAppend::toStore(notepad, m_recovery.get(), 1, QStringLiteral("x"), &error));
    QVERIFY2(error.contains(blocked), qPrintable(error));
    QCOMPARE(notepad.noteText(1).endsWith(u'x'), false);
}

void tst_NoteAppend::readOnlyCopyWritesNothing()
{
    QVERIFY(m_store->notepad->saveNoteText(3, QStringLiteral("three")));
    QVERIFY(m_store->notepad->setCurrentNote(3));
    m_store->defaults.reset(); // closed: the log is in the file and gone
    m_store->notepad.reset();
    const QString path = m_store->path();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();
    {
        const std::unique_ptr<UserDefaults> copy = UserDefaults::readOnlyCopy(path);
        Notepad notepad(*copy);
        QCOMPARE(notepad.currentNote(), 3);
        QCOMPARE(notepad.noteText(3), QStringLiteral("three"));
        QVERIFY(!notepad.notesAreUnreadable());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
}

void tst_NoteAppend::damagedFileIsNoEmptyStore()
{
    // A store that holds no row yet (a first run that stored nothing) is
    // read whole, and is one: the default texts.
    m_store->defaults.reset();
    m_store->notepad.reset();
    QVERIFY(QFileInfo(m_store->path()).size() > 0);
    {
        const std::unique_ptr<UserDefaults> empty = UserDefaults::readOnlyCopy(m_store->path());
        const Notepad notepad(*empty);
        QVERIFY(!notepad.notesAreUnreadable());
        QCOMPARE(
            notepad.noteText(2),
            QStringLiteral("This is your second note. Use Ctrl + 1 or Ctrl + 3 to switch notes."));
    }
    // A damaged one gives no rows either: its notes would read as the default texts.
    QFile file(m_store->path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(QByteArray(4096, 'x')) == 4096);
    file.close();
    const std::unique_ptr<UserDefaults> copy = UserDefaults::readOnlyCopy(m_store->path());
    QVERIFY(Notepad(*copy).notesAreUnreadable());
    // And a file that is not there is a fresh store, with its default texts.
    const std::unique_ptr<UserDefaults> none =
        UserDefaults::readOnlyCopy(m_store->dir.filePath(QStringLiteral("none.sqlite")));
    QVERIFY(!Notepad(*none).notesAreUnreadable());
    QVERIFY(!QFile::exists(m_store->dir.filePath(QStringLiteral("none.sqlite"))));
}

// A sync tool renames a copy of the store over ours, with another text of
// the note, between the read and the write: the text goes after that one.
void tst_NoteAppend::copyArrivingUnderTheWriteTakesTheText()
{
    QVERIFY(m_store->notepad->saveNoteText(2, QStringLiteral("old two")));
    QCOMPARE(m_store->notepad->noteText(2), QStringLiteral("old two"));
    const QString copy = m_store->path() + QStringLiteral(".new");
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_store->path()).constData(), &other), SQLITE_OK);
    const QByteArray vacuum = "VACUUM INTO '" + QFile::encodeName(copy) + "'";
    QCOMPARE(sqlite3_exec(other, vacuum.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    QCOMPARE(sqlite3_open(QFile::encodeName(copy).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "UPDATE defaults SET value = 'arrived two' WHERE key = 'note-2'",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(other);
    QVERIFY(QFile::rename(m_store->path(), m_store->path() + QStringLiteral(".gone")));
    QVERIFY(QFile::rename(copy, m_store->path()));

    QString error;
    QVERIFY2(NoteAppend::toStore(*m_store->notepad, m_recovery.get(), 2, QStringLiteral("added"),
                                 &error),
             qPrintable(error));
    QCOMPARE(m_store->notepad->noteText(2), QStringLiteral("arrived two\nadded"));
}

QTEST_GUILESS_MAIN(tst_NoteAppend)
#include "tst_NoteAppend.moc"
