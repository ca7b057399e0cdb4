// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "BuildConfig.h"
#include "store/NoteExport.h"
#include "store/NoteTexts.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

#include <sys/stat.h>

// Checks what a Notepad reads from and writes to a store, and what NoteExport puts on disk. Tests
// write raw keys through defaults() and read them back through notepad(), or the other way round,
// so the key names and default values are pinned from both sides. The functions share only
// m_store, which init() replaces before each test function and data row, so nothing saved in one
// reaches the next. Functions ending in _data fill the table that the function of the same name
// fetches row by row.
class tst_Notepad : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test keeps one test object for the whole run, so without this a value stored by one row
    // would be read by the next. The new store is built before the old one is destroyed, so two
    // exist for a moment.
    void init() { m_store = std::make_unique<TempStore>(); }

    void emptyStoreReadsDefaults();
    void storedValuesComeBackUnclamped();
    void flagStoredFalseReadsLikeAbsent();
    void noteKeys_data();
    void noteKeys();
    void defaultTexts_data();
    void defaultTexts();
    void currentNoteTextAndSave();
    void emptyTextIsAStoredText();
    void setUsesFiveNotes_data();
    void setUsesFiveNotes();
    void fiveNotesOnLeavesTheCurrentNoteUnstored();
    void fiveNoteTextsSurviveModeOffAndOn();
    void writesAreSeenByAnotherNotepadAndAfterReopen();
    void proposedExportName();
    void exportOfOddTextIsValidUtf8();
    void exportedFileFollowsTheUmask_data();
    void exportedFileFollowsTheUmask();

private:
    std::unique_ptr<TempStore> m_store;
    // Both accessors go through m_store at the time of the call, so a test that calls reopen()
    // need not hold on to a reference from before it.
    Notepad &notepad() { return *m_store->notepad; }
    UserDefaults &defaults() { return *m_store->defaults; }
};

void tst_Notepad::emptyStoreReadsDefaults()
{
    QCOMPARE(notepad().currentNote(), 1);
    QCOMPARE(notepad().font(), QStringLiteral("Courier New"));
    QCOMPARE(notepad().fontSize(), 12.0);
    QCOMPARE(notepad().popupWidth(), 400);
    QCOMPARE(notepad().popupHeight(), 300);
    QVERIFY(!notepad().isFixedPopup());
    QVERIFY(!notepad().isWindowed());
    QVERIFY(!notepad().hidesMenuButton());
    QVERIFY(!notepad().usesFiveNotes());
    // Compared through NoteTexts here; defaultTexts() holds the wording itself.
    QCOMPARE(notepad().currentNoteText(), NoteTexts::defaultTextForKey(QStringLiteral("note")));
    // Reading wrote nothing.
    QVERIFY(!defaults().contains("current-note"));
    QVERIFY(!defaults().contains("note"));
}

// Getters hand back what is stored, even a width of 50 or a current note of 7 when the notes run
// from 1 to 5. Code that uses these values has to cope with the odd ones itself.
void tst_Notepad::storedValuesComeBackUnclamped()
{
    QVERIFY(defaults().setInteger("popup_width", 50));
    QVERIFY(defaults().setInteger("current-note", 7));
    // A stored 0 must stay distinct from no value at all, which would read as 12.
    QVERIFY(defaults().setDouble("fontsize", 0));
    QCOMPARE(notepad().popupWidth(), 50);
    QCOMPARE(notepad().currentNote(), 7);
    QCOMPARE(notepad().fontSize(), 0.0);
    // A value of another kind reads as the default.
    QVERIFY(defaults().setString("popup_height", QStringLiteral("tall")));
    QCOMPARE(notepad().popupHeight(), 300);
}

// isWindowed() is never written here, so comparing against it shows that a stored false and a
// missing flag give the same answer.
void tst_Notepad::flagStoredFalseReadsLikeAbsent()
{
    QVERIFY(defaults().setBool("fixedpopup", false));
    QCOMPARE(notepad().isFixedPopup(), notepad().isWindowed());
    QVERIFY(defaults().setBool("fixedpopup", true));
    QVERIFY(notepad().isFixedPopup());
    QVERIFY(notepad().boolSetting(QStringLiteral("fixedpopup")));
}

// Two keys per note: where its text is saved, and whose default text it shows while nothing is
// saved. Numbers outside 1 to 5 get a key of their own but share the first note's default, so note
// 7 saves under "note-7" and starts with the text of "note".
void tst_Notepad::noteKeys_data()
{
    QTest::addColumn<qint64>("note");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultKey");
    QTest::newRow("1") << qint64(1) << "note"
                       << "note";
    QTest::newRow("2") << qint64(2) << "note-2"
                       << "note-2";
    QTest::newRow("5") << qint64(5) << "note-5"
                       << "note-5";
    QTest::newRow("0") << qint64(0) << "note-0"
                       << "note";
    QTest::newRow("7") << qint64(7) << "note-7"
                       << "note";
    // The number is simply appended after "note-", so its minus sign gives the double hyphen.
    QTest::newRow("-3") << qint64(-3) << "note--3"
                        << "note";
}

// The default has to be read before the save, since afterwards the saved text hides it. Checking
// the raw key last shows that an out-of-range note did not overwrite note 1: for 0 the text lands
// in "note-0".
void tst_Notepad::noteKeys()
{
    QFETCH(qint64, note);
    QFETCH(QString, key);
    QFETCH(QString, defaultKey);
    QCOMPARE(NoteTexts::keyForNote(note), key);
    QVERIFY(defaults().setInteger("current-note", note));
    QCOMPARE(notepad().currentNoteText(), NoteTexts::defaultTextForKey(defaultKey));
    QVERIFY(notepad().saveCurrentNoteText(QStringLiteral("saved")));
    QCOMPARE(defaults().stringForKey(key), QStringLiteral("saved"));
}

void tst_Notepad::defaultTexts_data()
{
    QTest::addColumn<qint64>("note");
    QTest::addColumn<QString>("text");
    // Qt Test turns a plain string literal streamed into a row into a QString, so it fits the
    // QString column.
    QTest::newRow("1") << qint64(1)
                       << "Welcome to Scrivlet! Use Ctrl + 2 or click on the circle below to "
                          "switch to the second note.";
    QTest::newRow("2") << qint64(2)
                       << "This is your second note. Use Ctrl + 1 or Ctrl + 3 to switch notes.";
    QTest::newRow("3") << qint64(3)
                       << "This is your third note! Go to the settings (by right-clicking the "
                          "Scrivlet icon) to activate two additional notes in case you need "
                          "more space.";
    // The host comes from the build configuration, so this row follows a change there while the
    // rest of the sentence stays fixed.
    QTest::newRow("4") << qint64(4)
                       << QStringLiteral("This is note #4.\n\nCheck out Ticklet if you haven't "
                                         "already! More at ") +
                              QLatin1String(BuildConfig::websiteHost) + u'.';
    QTest::newRow("5") << qint64(5)
                       << "This is your fifth and last note.\n\nDid you know that Scrivlet has a "
                          "new windowed mode?\nCheck it out by right-clicking the tray icon and "
                          "selecting \"Windowed Mode\"!";
}

// An empty store shows these, word for word; nothing is written for them.
void tst_Notepad::defaultTexts()
{
    QFETCH(qint64, note);
    QFETCH(QString, text);
    // Asks by number without touching "current-note", so the text of notes 4 and 5 is available
    // even though five-note mode is off in a new store.
    QCOMPARE(notepad().noteText(note), text);
    QVERIFY(!defaults().contains(NoteTexts::keyForNote(note)));
}

void tst_Notepad::currentNoteTextAndSave()
{
    // No current note is stored yet, so this saves to note 1, whose key has no number.
    QVERIFY(notepad().saveCurrentNoteText(QStringLiteral("first")));
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("first"));
    QCOMPARE(notepad().currentNoteText(), QStringLiteral("first"));

    // saveNoteText stores under the note named, not the store's current one.
    QVERIFY(defaults().setInteger("current-note", 1));
    QVERIFY(notepad().saveNoteText(4, QStringLiteral("four")));
    QCOMPARE(defaults().stringForKey("note-4"), QStringLiteral("four"));
    QCOMPARE(defaults().stringForKey("note"), QStringLiteral("first"));
}

// A user who clears a note must find it empty, not see the welcome text again. What decides is
// whether the key exists, not whether its text is empty; QCOMPARE treats a null and an empty
// QString as equal.
void tst_Notepad::emptyTextIsAStoredText()
{
    QVERIFY(defaults().setInteger("current-note", 2));
    QCOMPARE(notepad().currentNoteText(), NoteTexts::defaultTextForKey(QStringLiteral("note-2")));
    QVERIFY(notepad().saveCurrentNoteText(QString()));
    QCOMPARE(notepad().currentNoteText(), QString());
    QVERIFY(defaults().contains("note-2"));
}

void tst_Notepad::setUsesFiveNotes_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<bool>("locked");
    // Switching off sends notes 4 and 5 back to 1 and leaves 1 to 3 alone; switching on changes no
    // note.
    for (qint64 note = 1; note <= 5; ++note) {
        QTest::addRow("off with %lld", note) << false << note << (note >= 4 ? 1 : note) << false;
        QTest::addRow("on with %lld", note) << true << note << note << false;
    }
    // Another program's lock holds the write up: the note falls back with
    // the mode once it lets go, not never.
    QTest::newRow("off with 5, store locked") << false << qint64(5) << qint64(1) << true;
    QTest::newRow("off with 2, store locked") << false << qint64(2) << qint64(2) << true;
}

void tst_Notepad::setUsesFiveNotes()
{
    QFETCH(bool, on);
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    // The opposite value is stored first, so the call under test has a real change to make.
    QVERIFY(defaults().setBool("usefivenotes", !on));
    QFETCH(bool, locked);
    QVERIFY(defaults().setInteger("current-note", before));
    // Taken only after the setup writes, because a write made while the lock is held is deferred,
    // as the check after setUsesFiveNotes() expects.
    AnotherProgramsLock lock(m_store->path());
    if (!locked)
        lock.release();
    QCOMPARE(lock.isHeld(), locked);
    notepad().setUsesFiveNotes(on);
    QCOMPARE(defaults().hasDeferredWrites(), locked);
    lock.release();
    // Deferred writes go out some time after the release, so this runs the event loop for up to 5
    // seconds. The stored values are compared only after that.
    QTRY_VERIFY_WITH_TIMEOUT(!defaults().hasDeferredWrites(), 5000);
    QCOMPARE(defaults().boolForKey("usefivenotes"), on);
    QCOMPARE(defaults().integerForKey("current-note"), after);
}

// With no current note stored, it reads as 1, which is valid in both modes. Neither switch may
// write the key just to record that default.
void tst_Notepad::fiveNotesOnLeavesTheCurrentNoteUnstored()
{
    notepad().setUsesFiveNotes(true);
    QCOMPARE(defaults().boolForKey("usefivenotes"), true);
    QVERIFY(!defaults().contains("current-note"));
    notepad().setUsesFiveNotes(false);
    QVERIFY(!defaults().contains("current-note"));
}

void tst_Notepad::fiveNoteTextsSurviveModeOffAndOn()
{
    notepad().setUsesFiveNotes(true);
    QVERIFY(notepad().saveNoteText(4, QStringLiteral("four")));
    QVERIFY(notepad().saveNoteText(5, QStringLiteral("five")));
    // Note 5 is made current so that switching off also has to move the current note, and still
    // must not drop the texts of 4 and 5.
    QVERIFY(defaults().setInteger("current-note", 5));
    notepad().setUsesFiveNotes(false);
    notepad().setUsesFiveNotes(true);
    QCOMPARE(notepad().noteText(4), QStringLiteral("four"));
    QCOMPARE(notepad().noteText(5), QStringLiteral("five"));
}

void tst_Notepad::writesAreSeenByAnotherNotepadAndAfterReopen()
{
    // A second Notepad on the same defaults. It sees the later writes only if Notepad reads the
    // store at each call instead of keeping copies.
    Notepad other(defaults());
    QVERIFY(defaults().setInteger("current-note", 3));
    QVERIFY(notepad().saveCurrentNoteText(QStringLiteral("three")));
    QCOMPARE(other.currentNote(), 3);
    QCOMPARE(other.currentNoteText(), QStringLiteral("three"));
    // `other` was built on the defaults as they were before this call, so only notepad() is used
    // from here on.
    m_store->reopen();
    QCOMPARE(notepad().currentNoteText(), QStringLiteral("three"));
}

void tst_Notepad::proposedExportName()
{
    QCOMPARE(NoteExport::proposedFileName(notepad().currentNote()),
             QStringLiteral("Scrivlet-Note-1.txt"));
    QVERIFY(defaults().setInteger("current-note", 3));
    QCOMPARE(NoteExport::proposedFileName(notepad().currentNote()),
             QStringLiteral("Scrivlet-Note-3.txt"));
}

void tst_Notepad::exportOfOddTextIsValidUtf8()
{
    // A lone high surrogate, a NUL in mid-text, Hebrew letters and a character that needs a
    // surrogate pair. The NUL would cut the text short wherever it passed through a C string.
    const QString odd = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(u'\0') +
                        QStringLiteral("שלום \U0001F600");
    const QString path = m_store->dir.filePath(QStringLiteral("odd.txt"));
    QVERIFY(NoteExport::writeFile(path, odd));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Checked on the raw bytes, because the decoder skips a leading mark by default and would hide
    // it.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF")); // no byte-order mark
    // Stateless makes a sequence cut off at the end count as an error, rather than being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString back = decoder.decode(bytes);
    QVERIFY(!decoder.hasError());
    // The half surrogate, which UTF-8 cannot hold, is U+FFFD (not a "?" that reads
    // as typed); everything else comes back as it was.
    QCOMPARE(back, QStringLiteral("a\uFFFDb") + QChar(u'\0') + QStringLiteral("שלום \U0001F600"));
}

// Octal values: a new file asks for 0666 and the mask takes bits away, so 022 leaves 0644 and 077
// leaves 0600.
void tst_Notepad::exportedFileFollowsTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("077") << 077 << 0600;
}

void tst_Notepad::exportedFileFollowsTheUmask()
{
    // An export is the user's own file, not Scrivlet's private data.
    QFETCH(int, mask);
    QFETCH(int, expected);
    // The umask belongs to the whole process. It is put back before the first QVERIFY, since a
    // failing check returns at once and would leave the mask set for later tests; hence the result
    // is kept in `written`.
    const mode_t old = ::umask(mode_t(mask));
    const QString path = m_store->dir.filePath(QStringLiteral("export-%1.txt").arg(mask));
    const bool written = NoteExport::writeFile(path, QStringLiteral("text"));
    ::umask(old);
    QVERIFY(written);
    // The `struct` keyword is needed, because stat also names the function called below.
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // st_mode also carries the file type, so only the permission bits are compared.
    QCOMPARE(int(info.st_mode & 0777), expected);
}

QTEST_GUILESS_MAIN(tst_Notepad)
#include "tst_Notepad.moc"
