// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "platform/base/SafeFile.h"
#include "store/RecoveryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// No path replaces a stored note with text not derived from it.
class tst_RecoveryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void whatTheNextRunShows_data();
    void whatTheNextRunShows();
    void filesOfNoNoteAreRemoved();
    void plantedLinksAreNotFollowed();
    void fullDiskKeepsTheOldFile();
    void typingThatCannotBeKeptIsToldOnce_data();
    void typingThatCannotBeKeptIsToldOnce();
    void oddTextComesBackExactly();
    void aNewBaseIsRecordedAsSuch();
    void journalCountsOnlyWholeAndOverItsBase_data();
    void journalCountsOnlyWholeAndOverItsBase();
    void typingAppendsOnlyItsEdits();
    void wholeJournalOverAHugeBaseReadsWithoutIt();
    void journalChangedByAnotherProgramStartsAgain_data();
    void journalChangedByAnotherProgramStartsAgain();
    void appendRefusedByAFullDiskLosesNoEdit();
    void longJournalStartsAgainAsTheWholeText();
    void editsApply_data();
    void editsApply();
    void pasteStartingWithU_FEFFReplaysInPlace_data();
    void pasteStartingWithU_FEFFReplaysInPlace();
    void typingIntoAnEmptyNoteComesBackAsTyped_data();
    void typingIntoAnEmptyNoteComesBackAsTyped();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only the path: init() does not create this folder, so a store's first write has to make it.
    // Tests that plant files call mkpath themselves.
    QString folder() const { return m_dir->filePath(QStringLiteral("state")); }
    QString file(qint64 note) const { return RecoveryStore(folder()).fileFor(note); }
    // Writes raw bytes past the store, to stand for damage or for files of other versions. A
    // failing QVERIFY here leaves only this helper, and the calling test runs on with the failure
    // already recorded.
    void put(qint64 note, const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile out(file(note));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(bytes), bytes.size());
    }
    // A file that cannot be opened gives "(none)", which keeps it apart from an empty file.
    QByteArray bytesOf(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(none)");
    }
};

void tst_RecoveryStore::init()
{
    // Runs before each test function and each data row, so no row sees another's files. Replacing
    // the pointer also deletes the previous folder.
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_RecoveryStore::whatTheNextRunShows_data()
{
    QTest::addColumn<QString>("file");   // how the last run left the file
    QTest::addColumn<QString>("stored"); // the note's stored text at the next start
    QTest::addColumn<bool>("offered");   // the file counts at all
    QTest::addColumn<QString>("shown");
    // Spelled out here, where other tests take it from markerLine(), so a change of the wording
    // the user reads does not pass unnoticed.
    const QString marker = QStringLiteral("\n\n--- Recovered typing: Scrivlet ended before storing "
                                          "it, and it was typed over an earlier version of this "
                                          "note. Keep what you need. ---\n");
    // The recorded base equals the stored text, so the typed text simply takes its place. In the
    // next row the base was "welcome text", so the stored note stays whole and the typing goes
    // below the marker.
    QTest::newRow("typed over the stored text") << "typed over stored"
                                                << "stored" << true << "stored and typed";
    QTest::newRow("typed over another text (shown defaults)")
        << "typed over other"
        << "the real note" << true
        << QStringLiteral("the real note") + marker + QStringLiteral("stored and typed");
    QTest::newRow("empty file (a full disk)") << "empty"
                                              << "stored" << false << "stored";
    QTest::newRow("cut short") << "cut"
                               << "stored" << false << "stored";
    QTest::newRow("a checksum that does not match") << "tampered"
                                                    << "stored" << false << "stored";
    // Typing over the stored text as builds wrote it whose journal named its
    // base by BLAKE2b, not yet CRC-32.
    QTest::newRow("journal naming its base by BLAKE2b") << "BLAKE2b journal"
                                                        << "stored" << true << "stored and typed";
    // A journal holds edits and not the base. When the base is not the stored text only the
    // inserted piece " and typed" is known, whereas the whole-text file above could offer "stored
    // and typed".
    QTest::newRow("journal naming its base by BLAKE2b, over another text")
        << "BLAKE2b journal"
        << "the real note" << true
        << QStringLiteral("the real note") + marker + QStringLiteral(" and typed");
    // Such a file has no header and so does not say what it was typed over. It counts, but goes
    // below the marker even if the note never changed.
    QTest::newRow("older version's plain file")
        << "plain"
        << "stored" << true << QStringLiteral("stored") + marker + QStringLiteral("plain typing");
    // The base differs here, yet there is nothing to recover: the note already holds the typing,
    // and a marker would only repeat it.
    QTest::newRow("typed text equals the stored text")
        << "typed over other"
        << "stored and typed" << true << "stored and typed";
}

void tst_RecoveryStore::whatTheNextRunShows()
{
    QFETCH(QString, file);
    QFETCH(QString, stored);
    QFETCH(bool, offered);
    QFETCH(QString, shown);
    {
        RecoveryStore lastRun(folder());
        const QString base =
            file == u"typed over other" ? QStringLiteral("welcome text") : QStringLiteral("stored");
        QVERIFY(lastRun.write(2, QStringLiteral("stored and typed"), base));
    }
    // Each case starts from a properly written file. Cutting drops the last 3 bytes; tampering
    // changes letters but not the length, so only the checksum can tell. The BLAKE2b journal
    // inserts the 10 bytes of " and typed" at position 6, the end of the 6 characters of "stored".
    const QByteArray whole = bytesOf(this->file(2));
    if (file == u"empty")
        put(2, QByteArray());
    else if (file == u"cut")
        put(2, whole.left(whole.size() - 3));
    else if (file == u"tampered")
        put(2, QByteArray(whole).replace("typed", "TYPED"));
    else if (file == u"plain")
        put(2, QByteArray("plain typing"));
    else if (file == u"BLAKE2b journal")
        put(2, QByteArray("Scrivlet recovery 2\nbase-length: 6\nbase-blake2b: "
                          "75dbd874ec8e84ec60fad4380bb8b3d3358a4d445f1c2c211ac58148ab774ff0\n\n"
                          "@ 6 0 utf-8 10 fce9f8a63a6d0e92e92560b865cde54b2a926b95\n and typed\n"));

    RecoveryStore nextRun(folder());
    // load() reads the folder and names the notes with usable typing; textToShow() then builds on
    // what it read. For a file that does not count it must return the stored text untouched.
    QCOMPARE(nextRun.load(), offered ? QList<qint64>{2} : QList<qint64>{});
    QCOMPARE(nextRun.textToShow(2, stored), shown);
    if (!offered)
        QVERIFY(QFile::exists(this->file(2))); // left as it is, for whoever wants to look
}

void tst_RecoveryStore::filesOfNoNoteAreRemoved()
{
    // The names decide here, not the empty contents: an empty file of note 2 is left in place by
    // the test above. The last name is a second spelling of note 1, whose own file is
    // note-1.recovery, so it must not be taken for that note.
    for (const char *name :
         {"note-999.recovery", "note--1.recovery", "note-0.recovery", "note-01.recovery"}) {
        QDir().mkpath(folder());
        QFile out(folder() + u'/' + QLatin1String(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
    }
    RecoveryStore store(folder());
    QCOMPARE(store.load(), QList<qint64>{});
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{});
}

void tst_RecoveryStore::plantedLinksAreNotFollowed()
{
    const QString target = m_dir->filePath(QStringLiteral("someone-elses.txt"));
    {
        QFile out(target);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("precious");
    }
    // Set outright, so that the umask has no say and the compare below shows whether the store
    // changed the mode through the link.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
    QDir().mkpath(folder());
    QVERIFY(QFile::link(target, file(1)));

    RecoveryStore store(folder());
    QCOMPARE(store.load(), QList<qint64>{}); // the link's target is not read as typing
    QVERIFY(!store.write(1, QStringLiteral("typed"), QStringLiteral("base")));
    QCOMPARE(bytesOf(target), QByteArray("precious"));
    struct stat info
    {
    };
    // stat() follows links, so this reads the target's mode. The check after it makes sure the
    // link itself is still there and was not replaced by a regular file.
    QVERIFY(::stat(QFile::encodeName(target).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0644));
    QVERIFY(SafeFile::isLink(file(1)));

    // A linked folder: neither its target's mode nor its files change.
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // Open to everybody on purpose: if the store narrowed the mode of its folder through the link,
    // the change would show here.
    QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0777) == 0);
    const QString linkedFolder = m_dir->filePath(QStringLiteral("linked-state"));
    QVERIFY(QFile::link(elsewhere, linkedFolder));
    RecoveryStore linked(linkedFolder);
    QVERIFY(!linked.write(1, QStringLiteral("typed"), QStringLiteral("base")));
    QVERIFY(::stat(QFile::encodeName(elsewhere).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0777));
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files), QStringList{});
    // Kept for this run all the same.
    QCOMPARE(linked.pendingText(1), QStringLiteral("typed"));
}

void tst_RecoveryStore::fullDiskKeepsTheOldFile()
{
    RecoveryStore store(folder());
    QVERIFY(store.write(1, QStringLiteral("typed first"), QStringLiteral("base")));
    const QByteArray before = bytesOf(file(1));
    limitFileSize(64); // under the header's size: the next write cannot finish
    // The result is kept and judged only after the limit is lifted. A failing QVERIFY returns at
    // once and would leave the whole process, later tests included, under the 64-byte limit.
    const bool written =
        store.write(1, QStringLiteral("typed later, longer"), QStringLiteral("base"));
    limitFileSize(RLIM_INFINITY);
    QVERIFY(!written);
    QCOMPARE(bytesOf(file(1)), before);
    // Hidden files are listed too, so a temporary file under a dotted name would be found as well.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("note-1.recovery")}); // no half-written file left
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    QCOMPARE(nextRun.pendingText(1), QStringLiteral("typed first"));
}

void tst_RecoveryStore::typingThatCannotBeKeptIsToldOnce_data()
{
    QTest::addColumn<bool>("linkedFolder"); // else a full disk
    QTest::addColumn<QString>("reason");
    QTest::newRow("a linked folder") << true << "the folder is a link, which is not followed";
    // The full disk is played by a limit on file size, so the system's reason is the one for too
    // large a file and not the one for a full device.
    QTest::newRow("a full disk") << false << "cannot write: File too large";
}

// The user learns it before a crash does: once a run, however often the
// typing is refused after, and whether or not it was kept in between.
void tst_RecoveryStore::typingThatCannotBeKeptIsToldOnce()
{
    QFETCH(bool, linkedFolder);
    QFETCH(QString, reason);
    QString place = folder();
    // The link stands where the store expects its folder, and it is made before the store first
    // looks there.
    if (linkedFolder) {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), place));
    }
    RecoveryStore store(place);
    QStringList told;
    store.setProblemHandler([&told](const QString &problem) { told << problem; });
    const QString base = QStringLiteral("base");
    // The first write tells the rows apart. A linked folder is refused and told at once; on the
    // disk the limit is not set yet, so the write succeeds and nothing is told.
    QCOMPARE(store.write(1, QStringLiteral("typed"), base), !linkedFolder);
    QVERIFY(told.isEmpty() == !linkedFolder);
    // For the full disk this runs refused, kept, refused. The first refusal is told, and the
    // success of note 2 in between must not make the second one count as news. For the linked
    // folder the telling is already done before the loop.
    for (const char *typed : {"typed more", "typed more still"}) {
        if (!linkedFolder)
            limitFileSize(64);
        const bool written = store.write(1, QString::fromLatin1(typed), base);
        limitFileSize(RLIM_INFINITY);
        QVERIFY(!written);
        if (!linkedFolder)
            QVERIFY(store.write(2, QStringLiteral("kept"), base)); // room again for a moment
    }
    QCOMPARE(told, QStringList{QStringLiteral("Scrivlet cannot keep what you type in %1 (%2), so "
                                              "a crash before a note closes would lose it; the "
                                              "notes are still stored as they close.")
                                   .arg(place, reason)});
}

void tst_RecoveryStore::oddTextComesBackExactly()
{
    // A lone surrogate has no form in UTF-8, so a plain round trip through it would replace the
    // character. Line ends, the no-break space and the NUL would fall to any tidying or to C
    // string handling, and the last character takes two QChars.
    const QString odd = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b\r\n\u00a0") +
                        QChar(u'\0') + QStringLiteral("\U0001F600");
    {
        RecoveryStore lastRun(folder());
        // The odd text serves as the base too, so typedOver() below shows that the base's check
        // copes with such characters as well.
        QVERIFY(lastRun.write(3, odd, odd));
    }
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{3});
    QCOMPARE(nextRun.pendingText(3), odd);
    QVERIFY(nextRun.typedOver(3, odd));
}

// What it was typed over is hashed once per base: a new base of the same
// length (the note stored meanwhile) must be recorded, not the old one.
void tst_RecoveryStore::aNewBaseIsRecordedAsSuch()
{
    {
        RecoveryStore lastRun(folder());
        QString base = QStringLiteral("stored");
        QVERIFY(lastRun.write(1, QStringLiteral("typed"), base));
        // The same base a second time may use the remembered hash. The next write may not,
        // although "STORED" has the same 6 characters: a test of the length alone would record the
        // old base.
        QVERIFY(lastRun.write(1, QStringLiteral("typed more"), base));
        base = QStringLiteral("STORED"); // stored again, same length
        QVERIFY(lastRun.write(1, QStringLiteral("typed again"), base));
    }
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    QVERIFY(nextRun.typedOver(1, QStringLiteral("STORED")));
    QVERIFY(!nextRun.typedOver(1, QStringLiteral("stored")));
}

void tst_RecoveryStore::journalCountsOnlyWholeAndOverItsBase_data()
{
    QTest::addColumn<QString>("damage"); // what happened to the file after three appends
    QTest::addColumn<QString>("stored"); // the note's stored text at the next start
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("shown");
    const QString marker = QStringLiteral("\n\n") + RecoveryStore::markerLine() + u'\n';
    QTest::newRow("whole, over its base") << "none"
                                          << "stored" << true << "one two stored three";
    // A damaged end is what a crash during an append leaves, so just the last record is dropped
    // and the whole ones before it count.
    QTest::newRow("last record cut short") << "cut"
                                           << "stored" << true << "one two stored";
    QTest::newRow("last record torn") << "torn"
                                      << "stored" << true << "one two stored";
    // Damage with a further record after it is no interrupted append. Later positions rest on the
    // altered edit, so nothing of the file is offered.
    QTest::newRow("a record altered, more after it") << "altered"
                                                     << "stored" << false << "stored";
    // Each record is intact in itself. The order shows only because a record's check also covers
    // the check before it, as the hand-made journal further down spells out.
    QTest::newRow("records swapped") << "swapped"
                                     << "stored" << false << "stored";
    QTest::newRow("header cut") << "header"
                                << "stored" << false << "stored";
    // Never replayed over another text: what was typed goes below it.
    QTest::newRow("over another text")
        << "none"
        << "stored elsewhere" << true
        << QStringLiteral("stored elsewhere") + marker + QStringLiteral("one\n two \n three");
    // The length matches, so the base's checksum has to make the difference.
    QTest::newRow("over another text of the same length")
        << "none"
        << "STORED" << true
        << QStringLiteral("STORED") + marker + QStringLiteral("one\n two \n three");
}

void tst_RecoveryStore::journalCountsOnlyWholeAndOverItsBase()
{
    QFETCH(QString, damage);
    QFETCH(QString, stored);
    QFETCH(bool, offered);
    QFETCH(QString, shown);
    // The file's size after each append, which gives the bounds of the records: the second lies
    // from ends[0] to ends[1], the third from there to ends[2]. The swapped case cuts and joins at
    // these.
    QList<qsizetype> ends;
    {
        RecoveryStore lastRun(folder());
        const QString base = QStringLiteral("stored");
        // Positions count in the text as the earlier edits left it: "stored" becomes "onestored"
        // (9), then "one two stored" (14), so 14 in the third edit is the end.
        QVERIFY(lastRun.append(4, {NoteEdit{0, 0, QStringLiteral("one")}}, base));
        ends << QFileInfo(file(4)).size();
        QVERIFY(lastRun.append(4, {NoteEdit{3, 0, QStringLiteral(" two ")}}, base));
        ends << QFileInfo(file(4)).size();
        QVERIFY(lastRun.append(4, {NoteEdit{14, 0, QStringLiteral(" three")}}, base));
        ends << QFileInfo(file(4)).size();
        QCOMPARE(lastRun.pendingText(4), QStringLiteral("one two stored three"));
    }
    QByteArray bytes = bytesOf(file(4));
    QCOMPARE(bytes.size(), ends.last());
    if (damage == u"cut")
        bytes.chop(3);
    else if (damage == u"torn")
        bytes.replace(bytes.lastIndexOf("three"), 5, "THREE");
    else if (damage == u"altered")
        bytes.replace(bytes.indexOf("two"), 3, "TWO");
    else if (damage == u"swapped")
        bytes = bytes.left(ends[0]) + bytes.mid(ends[1], ends[2] - ends[1]) +
                bytes.mid(ends[0], ends[1] - ends[0]);
    else if (damage == u"header")
        bytes = bytes.left(30);
    put(4, bytes);

    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), offered ? QList<qint64>{4} : QList<qint64>{});
    QCOMPARE(nextRun.textToShow(4, stored), shown);
    // Dropping a torn last record does not loosen the tie to the base: the file still counts as
    // typed over "stored", and over nothing else.
    QCOMPARE(nextRun.typedOver(4, stored), offered && stored == u"stored");
}

// A second of typing into a big note adds its own few bytes to the file,
// not the note: 50 appends over a 1 MB base.
void tst_RecoveryStore::typingAppendsOnlyItsEdits()
{
    const QString base(1024 * 1024, u'b');
    RecoveryStore store(folder());
    QString expected = base;
    for (int i = 0; i < 50; ++i) {
        // Each edit swaps one character for three, and expected gets the same replacement. The
        // positions count in the already changed text in both.
        QVERIFY(store.append(1, {NoteEdit{qsizetype(i) * 7, 1, QStringLiteral("key")}}, base));
        expected.replace(i * 7, 1, QStringLiteral("key"));
    }
    // In the format shown in the next test, a record of this kind takes about 61 bytes: 16 for the
    // fields, 40 for the check, the 3 typed and two line ends. Fifty come to some 3 KB, whereas a
    // single copy of the base would break the limit.
    QVERIFY2(QFileInfo(file(1)).size() < 8 * 1024,
             qPrintable(QStringLiteral("%1 bytes").arg(QFileInfo(file(1)).size())));
    // The first store is still open, so this also shows that an append has reached the file when
    // it returns. Replaying needs the base handed in, since the journal names it only by length
    // and checksum.
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    QCOMPARE(nextRun.recoveredText(1, base), expected);
    // The note stored: the journal goes, and the next typing starts one afresh.
    store.clear(1);
    QVERIFY(!QFile::exists(file(1)));
}

// A journal whose first record replaces all of a base the header says is a
// terabyte long (what a damaged or hand-made file may say): read as what was
// typed, without a stand-in for the base.
void tst_RecoveryStore::wholeJournalOverAHugeBaseReadsWithoutIt()
{
    // 2^40 characters, two bytes each in a QString: filling up a base of that length just to
    // replay over it could not work.
    const QByteArray huge = QByteArray::number(Q_INT64_C(1) << 40);
    const QByteArray header =
        "Scrivlet recovery 2\nbase-length: " + huge + "\nbase-crc32: 00000000\n\n";
    // The check of a record: 160 bits of BLAKE2b as 40 hex digits.
    const auto check = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_160).toHex();
    };
    // The chain starts with the header's check, which ties the first record to this header and its
    // base.
    QByteArray chain = check(header);
    QByteArray bytes = header;
    // The first record removes the whole base at 0 and puts in the 5 bytes of "typed". From there
    // the text is known without the base, 5 characters long, and " on" goes to its end at 5.
    for (const auto &[fields, body] :
         {std::pair<QByteArray, QByteArray>{"@ 0 " + huge + " utf-8 5", "typed"},
          {"@ 5 0 utf-8 3", " on"}}) {
        // A check covers the previous check, the record's fields and its body, without the space
        // and line ends written around them.
        chain = check(chain + fields + body);
        bytes += fields + ' ' + chain + '\n' + body + '\n';
    }
    put(2, bytes);
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{2});
    QCOMPARE(nextRun.pendingText(2), QStringLiteral("typed on"));
    // As the first record replaced the whole base, the typing is one known text and comes as
    // "typed on", not as pieces on lines of their own.
    QCOMPARE(nextRun.textToShow(2, QStringLiteral("stored")), QStringLiteral("stored\n\n") +
                                                                  RecoveryStore::markerLine() +
                                                                  QStringLiteral("\ntyped on"));
}

void tst_RecoveryStore::journalChangedByAnotherProgramStartsAgain_data()
{
    QTest::addColumn<QString>("harm");
    QTest::newRow("removed") << "rm";
    QTest::newRow("replaced by another file") << "replace";
    QTest::newRow("emptied") << "truncate";
    QTest::newRow("cut short") << "cut";
    QTest::newRow("added to") << "append";
}

// Another program changed the journal while typing went on: the next
// second's typing writes it afresh, so a crash after it keeps all of it.
void tst_RecoveryStore::journalChangedByAnotherProgramStartsAgain()
{
    QFETCH(QString, harm);
    const QString base = QStringLiteral("stored");
    RecoveryStore store(folder());
    QVERIFY(store.append(1, {NoteEdit{6, 0, QStringLiteral(" one")}}, base));
    const QString path = file(1);
    const QByteArray name = QFile::encodeName(path);
    if (harm == u"rm") {
        QVERIFY(QFile::remove(path));
    } else if (harm == u"replace") {
        // rename() puts another file under the same name. A store that went on writing to the file
        // it had opened before would add to one that no longer has a name.
        const QString other = path + QStringLiteral(".new");
        QFile out(other);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write("junk"), 4);
        out.close();
        QCOMPARE(::rename(QFile::encodeName(other).constData(), name.constData()), 0);
    } else if (harm == u"truncate" || harm == u"cut") {
        // Cutting 3 bytes leaves a torn record at the end. A record appended behind it would turn
        // that into damage in the middle, for which the whole journal is refused.
        QCOMPARE(::truncate(name.constData(), harm == u"cut" ? QFileInfo(path).size() - 3 : 0), 0);
    } else {
        // The first record is still whole here, only foreign bytes follow it. Appending after them
        // would make the journal unreadable from there on, so this too has to start the file
        // again.
        QFile out(path);
        QVERIFY(out.open(QIODevice::Append));
        QCOMPARE(out.write("added\n"), 6);
    }
    // Position 10 is the end of "stored one", which the store knows from its own memory. Writing
    // afresh has to bring back the first edit as well, since the file can no longer be relied on
    // for it.
    QVERIFY(store.append(1, {NoteEdit{10, 0, QStringLiteral(" two")}}, base));
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    QCOMPARE(nextRun.textToShow(1, base), QStringLiteral("stored one two"));
}

void tst_RecoveryStore::appendRefusedByAFullDiskLosesNoEdit()
{
    const QString base = QStringLiteral("base");
    RecoveryStore store(folder());
    QVERIFY(store.append(2, {NoteEdit{4, 0, QStringLiteral(" one")}}, base));
    // Room for 10 bytes more, so the record can be started but not finished.
    limitFileSize(QFileInfo(file(2)).size() + 10); // the next record does not fit
    const bool written = store.append(2, {NoteEdit{8, 0, QStringLiteral(" two, longer")}}, base);
    limitFileSize(RLIM_INFINITY);
    QVERIFY(!written);
    {
        // A second store plays the run after a crash at this moment: it finds the first record and
        // nothing of the refused one.
        RecoveryStore meanwhile(folder()); // a crash now keeps what was whole
        QCOMPARE(meanwhile.load(), QList<qint64>{2});
        QCOMPARE(meanwhile.recoveredText(2, base), QStringLiteral("base one"));
    }
    // Position 20 counts the refused edit: "base one" is 8 long and " two, longer" adds 12. The
    // store must have kept that edit and write it along with this one, or the new one would point
    // past the end.
    QVERIFY(store.append(2, {NoteEdit{20, 0, QStringLiteral(" three")}}, base));
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{2});
    QCOMPARE(nextRun.recoveredText(2, base), QStringLiteral("base one two, longer three"));
}

// Typing over typing: past 4 MB (and twice the note) the journal is made
// again as the whole text, and still replays to the same note.
void tst_RecoveryStore::longJournalStartsAgainAsTheWholeText()
{
    const QString base = QStringLiteral("base");
    const QString pasted(1024 * 1024, u'p');
    RecoveryStore store(folder());
    for (int i = 0; i < 6; ++i) {
        // The first round puts 1 MB before the base, the later ones replace that same stretch, so
        // the text stays at 1 MB while the journal grows. Six such records with their header pass
        // 6 MB, so without a fresh start the size check would fail in the last round.
        QVERIFY(store.append(1, {NoteEdit{0, i == 0 ? 0 : pasted.size(), pasted}}, base));
        QVERIFY2(QFileInfo(file(1)).size() < 6 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 bytes").arg(QFileInfo(file(1)).size())));
    }
    // An append after the fresh start has to fit the new file: its position counts in the whole
    // text, not in the base.
    QVERIFY(store.append(1, {NoteEdit{0, 0, QStringLiteral("last ")}}, base));
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    QCOMPARE(nextRun.recoveredText(1, base), QStringLiteral("last ") + pasted + base);
}

void tst_RecoveryStore::editsApply_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QList<NoteEdit>>("edits");
    QTest::addColumn<QString>("expected"); // "(none)": an edit that does not fit
    QTest::newRow("none") << "text" << QList<NoteEdit>{} << "text";
    // Each edit counts in the result of the one before: "middle!", "a middle!", "a middle!?", and
    // then the space at 1 is replaced by "_".
    QTest::newRow("typing at both ends and back")
        << "middle" << QList<NoteEdit>{{6, 0, "!"}, {0, 0, "a "}, {9, 0, "?"}, {1, 1, "_"}}
        << "a_middle!?";
    QTest::newRow("erasing all, typing anew")
        << "old" << QList<NoteEdit>{{0, 3, ""}, {0, 0, "new"}} << "new";
    // Position 3, the end of "abc", would still be allowed, as 6 is in "middle" above; 4 is one
    // too far. The next row starts inside but would remove up to 4.
    QTest::newRow("past the end") << "abc" << QList<NoteEdit>{{4, 0, "x"}} << "(none)";
    QTest::newRow("removing past the end") << "abc" << QList<NoteEdit>{{2, 2, ""}} << "(none)";
    QTest::newRow("negative") << "abc" << QList<NoteEdit>{{-1, 0, "x"}} << "(none)";
}

void tst_RecoveryStore::editsApply()
{
    QFETCH(QString, base);
    QFETCH(QList<NoteEdit>, edits);
    QFETCH(QString, expected);
    // An edit that does not fit makes the whole result empty, not a text with the fitting edits
    // applied.
    const std::optional<QString> applied = NoteEdit::apply(base, edits);
    QCOMPARE(applied.value_or(QStringLiteral("(none)")), expected);
    // Folded as the editor folds typing, the same text.
    QList<NoteEdit> folded;
    // absorb() either merges an edit into the last one and returns true, or returns false and the
    // edit starts an entry of its own.
    for (const NoteEdit &edit : edits) {
        if (folded.isEmpty() || !folded.last().absorb(edit))
            folded.append(edit);
    }
    // Compared only if the plain edits fit; for edits that do not, nothing is asked of the folded
    // ones.
    if (applied)
        QCOMPARE(NoteEdit::apply(base, folded), applied);
}

void tst_RecoveryStore::pasteStartingWithU_FEFFReplaysInPlace_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    // U+FEFF is a character inside a note (a zero-width no-break space), not
    // a byte-order mark of the journal: dropped, every later edit lands off.
    QTest::newRow("U+FEFF first") << QStringLiteral("\uFEFFpasted")
                                  << QStringLiteral("base \uFEFFpasted!");
    QTest::newRow("U+FEFF alone") << QStringLiteral("\uFEFF") << QStringLiteral("base \uFEFF!");
}

void tst_RecoveryStore::pasteStartingWithU_FEFFReplaysInPlace()
{
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    const QString base = QStringLiteral("base ");
    {
        RecoveryStore lastRun(folder());
        QVERIFY(lastRun.append(1, {NoteEdit{5, 0, pasted}}, base));
        // Written as a second record, so it is the position after the paste that shows whether the
        // first one came back in full length.
        QVERIFY(lastRun.append(1, {NoteEdit{5 + pasted.size(), 0, QStringLiteral("!")}}, base));
    }
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    QCOMPARE(nextRun.recoveredText(1, base), expected);
}

void tst_RecoveryStore::typingIntoAnEmptyNoteComesBackAsTyped_data()
{
    QTest::addColumn<QString>("empty");
    // QString tells null from empty, though both have length 0. The store must treat them as the
    // same base.
    QTest::newRow("null") << QString();
    QTest::newRow("empty") << QStringLiteral("");
}

// Typed over a note that was empty: it comes back as typed, not below a
// line saying it was typed over an earlier version.
void tst_RecoveryStore::typingIntoAnEmptyNoteComesBackAsTyped()
{
    QFETCH(QString, empty);
    {
        RecoveryStore lastRun(folder());
        QVERIFY(lastRun.append(1, {NoteEdit{0, 0, QStringLiteral("typed")}}, empty));
    }
    RecoveryStore nextRun(folder());
    QCOMPARE(nextRun.load(), QList<qint64>{1});
    // An empty base is still a recorded base: it matches an empty note, unlike the plain file of
    // an older version, which names none.
    QVERIFY(nextRun.typedOver(1, empty));
    QCOMPARE(nextRun.textToShow(1, empty), QStringLiteral("typed"));
}

QTEST_MAIN(tst_RecoveryStore)

#include "tst_RecoveryStore.moc"
