// SPDX-License-Identifier: GPL-3.0-or-later
// In-process figures: the store's write latency against a raw SQLite write
// with the same durability, and the editor's note switch and big-note load
// against a bare QPlainTextEdit doing the same work. Prints one JSON object.
#include "editor/EditorContext.h"
#include "editor/LiveScrollCenter.h"
#include "editor/MainViewController.h"
#include "editor/NoteView.h"
#include "platform/gui/Popover.h"
#include "store/NoteVersions.h"
#include "store/Notepad.h"
#include "store/UserDefaults.h"
#include "store/WriteBatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Note text of about bytes, in lines of 80 characters as people write.
QString noteOf(qsizetype bytes, char16_t fill)
{
    QString line(79, QChar(fill));
    line += u'\n';
    return line.repeated(std::max<qsizetype>(1, bytes / 80));
}

// Every run's time in milliseconds, in the order run: the report takes
// min, median and max of them. before runs ahead of each, untimed.
QJsonArray timesMs(int runs, const std::function<void()> &work,
                   const std::function<void()> &before = {})
{
    QJsonArray times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

// A 5 MB line without a break (pasted base64, minified JSON).
QString oneLineOf(qsizetype bytes)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789+/";
    QString line(bytes, u'a');
    for (qsizetype i = 0; i < bytes; ++i)
        line[i] = QLatin1Char(alphabet[(i * 7919) % 38]);
    return line;
}

// One keystroke at the end of the text, until the view has drawn it.
void typeAtEnd(QPlainTextEdit &view)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(&view, &press);
    QCoreApplication::sendEvent(&view, &release);
    view.viewport()->repaint();
}

// The same bytes, schema and durability as the store, without any of it.
struct RawStore
{
    explicit RawStore(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS defaults(key TEXT PRIMARY KEY, kind TEXT NOT "
                     "NULL, value);",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO defaults VALUES(?1, 'text', ?2)", -1,
                           &insert, nullptr);
    }
    ~RawStore()
    {
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    void write(const char *key, const QByteArray &utf8)
    {
        sqlite3_bind_text(insert, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
};

} // namespace

// As long as a user pauses between two saves: the store's log goes into its
// file three seconds after a save. Every timed write waits so, the plain and
// raw ones too: the first sync after a pause costs more (1 KB: 0.6 -> 1.6 ms
// here), and all should pay it alike.
void waitAsIdle()
{
    QEventLoop idle;
    QTimer::singleShot(3500, &idle, &QEventLoop::quit);
    idle.exec();
}

// Bytes this process has handed to write(2) so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// "io": the first close of a new store (a small note and the font, as an
// editor's close stores them), then one store of a 5 MB note that replaces
// another, as closing the editor does after the program was idle (its log
// gone into the file), and its checkpoint three seconds later, alone in the
// process so that strace can count the fsyncs of each. Prints the bytes
// written (to the close's return, and to the checkpoint's end) and the
// note's size.
int storeIo(const QString &folder)
{
    UserDefaults defaults(folder + QStringLiteral("/store/defaults.sqlite"));
    WriteBatch firstClose;
    Notepad::addNoteText(firstClose, 1, noteOf(1024, u'f'));
    Notepad::addFont(firstClose, QStringLiteral("SF Mono"));
    std::fputs("-- first close --\n", stderr);
    (void)defaults.commit(firstClose);
    std::fputs("-- first done --\n", stderr);
    const QString first = noteOf(5 * 1024 * 1024, u'a');
    const QString second = noteOf(5 * 1024 * 1024, u'b') + u'b'; // edited: one longer
    (void)defaults.setString("note", first);
    waitAsIdle();
    std::fputs("-- close path --\n", stderr); // strace -o marks where it starts
    const qint64 before = bytesWritten();
    (void)defaults.setString("note", second);
    const qint64 after = bytesWritten();
    std::fputs("-- done --\n", stderr);
    waitAsIdle(); // the checkpoint runs in it
    const qint64 checkpointed = bytesWritten();
    std::fputs("-- checkpoint done --\n", stderr);
    std::printf("{\"store_io_bytes\":%lld,\"store_io_bytes_with_checkpoint\":%lld,"
                "\"note_bytes\":%lld}\n",
                static_cast<long long>(after - before),
                static_cast<long long>(checkpointed - before),
                static_cast<long long>(second.toUtf8().size()));
    return 0;
}

// "close-floor": what SQLite alone takes to do what a close of an edited
// 5 MB note must, in a process of its own as the program's close is (its
// memory not yet touched): keep the replaced text and store the new one,
// in one transaction, in a store set up as the program sets up a new one
// (64 KB pages, the log, full syncs). Prints the time in milliseconds.
int closeFloor(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/floor.sqlite"));
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK)
        return 1;
    const QByteArray old = noteOf(5 * 1024 * 1024, u'o').toUtf8();
    const QByteArray edited = old + 'e';
    const auto run = [db](const char *sql, const QByteArray *value = nullptr) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        if (value)
            sqlite3_bind_text(statement, 1, value->constData(), int(value->size()), SQLITE_STATIC);
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    };
    bool ok = run("PRAGMA page_size=65536") && run("PRAGMA journal_mode=WAL") &&
              run("PRAGMA synchronous=FULL") &&
              run("CREATE TABLE defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)") &&
              run("CREATE TABLE versions(id INTEGER PRIMARY KEY, key TEXT NOT NULL, "
                  "replaced_at INTEGER NOT NULL, size INTEGER NOT NULL, kind TEXT NOT NULL, "
                  "value)") &&
              run("INSERT INTO defaults VALUES('note', 'text', ?1)", &old) &&
              run("PRAGMA wal_checkpoint(TRUNCATE)");
    // The cache the program gives a big write: the old text, the new one
    // and the copy, so that nothing spills.
    ok = ok && run("PRAGMA cache_size=-16384");
    waitAsIdle();
    QElapsedTimer timer;
    timer.start();
    ok = ok && run("BEGIN IMMEDIATE") &&
         run("INSERT INTO versions(key, replaced_at, size, kind, value) SELECT key, 0, "
             "length(CAST(value AS BLOB)), kind, value FROM defaults WHERE key = 'note'") &&
         run("UPDATE defaults SET value = ?1 WHERE key = 'note'", &edited) && run("COMMIT");
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    if (!ok)
        return 1;
    std::printf("{\"raw_sqlite_close_5MB\":%.3f}\n", ms);
    return 0;
}

// "versions": a simulated month of daily use of one note, closesPerDay
// closes a day between 9:00 and 18:00, each of an edited note, for a 2 KB
// and a 1 MB note: the store's size at the end, what its versions hold, and
// the closes' times on the last day (each close with its earlier version kept).
int versionsMonth(int closesPerDay)
{
    QJsonObject out;
    constexpr qint64 kDayMs = 24 * 3600 * 1000;
    constexpr qint64 kStartMs = 20000 * kDayMs; // a midnight, UTC
    for (const auto &[name, size] : {std::pair{"2KB", 2 * 1024}, std::pair{"1MB", 1024 * 1024}}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store/defaults.sqlite"));
        UserDefaults defaults(path);
        Notepad notepad(defaults);
        qint64 now = kStartMs;
        NoteVersions versions = notepad.versions();
        versions.setClock(&now);
        QString text = noteOf(size, u'n');
        (void)notepad.saveNoteText(1, text);
        QJsonArray lastDay;
        for (int day = 0; day < 30; ++day) {
            for (int close = 0; close < closesPerDay; ++close) {
                now = kStartMs + day * kDayMs + 9 * 3600 * 1000 +
                      close * (9 * 3600 * 1000 / closesPerDay);
                // An edit somewhere in the note, as a day's typing is.
                QChar &edited = text[(day * closesPerDay + close) * 7919 % text.size()];
                edited = edited == u'x' ? u'y' : u'x';
                QElapsedTimer timer;
                timer.start();
                (void)notepad.saveNoteText(1, text);
                if (day == 29)
                    lastDay.append(timer.nsecsElapsed() / 1e6);
                // The log goes into the file between two closes, as when idle.
                (void)sqlite3_wal_checkpoint_v2(defaults.connection(), nullptr,
                                                SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
            }
        }
        const auto mb = [](qint64 bytes) {
            return double(bytes) / (1024 * 1024);
        };
        out[QStringLiteral("month_%1_file_MB").arg(QLatin1String(name))] =
            mb(QFileInfo(path).size());
        out[QStringLiteral("month_%1_versions_MB").arg(QLatin1String(name))] =
            mb(versions.storedBytes());
        out[QStringLiteral("month_%1_versions").arg(QLatin1String(name))] =
            qint64(versions.versionsOf(1).size());
        out[QStringLiteral("month_%1_close_ms").arg(QLatin1String(name))] = lastDay;
        versions.setClock(nullptr);
    }
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "versions") == 0) {
        QCoreApplication core(argc, argv);
        return versionsMonth(argc > 2 ? std::max(1, atoi(argv[2])) : 50);
    }
    if (argc > 1 && qstrcmp(argv[1], "io") == 0) {
        QCoreApplication core(argc, argv);
        QTemporaryDir folder(
            argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/io-XXXXXX") : QString());
        return storeIo(folder.path());
    }
    if (argc > 1 && qstrcmp(argv[1], "close-floor") == 0) {
        QCoreApplication core(argc, argv);
        QTemporaryDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) +
                                            QStringLiteral("/close-floor-XXXXXX")
                                      : QString());
        return closeFloor(folder.path());
    }
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    QJsonObject out;

    UserDefaults defaults(dir.filePath(QStringLiteral("store/defaults.sqlite")));
    RawStore raw(dir.filePath(QStringLiteral("raw.sqlite")));
    // The least any store of a note costs: its bytes written to a file and synced.
    const QByteArray plain = noteOf(5 * 1024 * 1024, u'p').toUtf8();
    const QByteArray plainPath = QFile::encodeName(dir.filePath(QStringLiteral("plain.txt")));
    const auto plainWrite = [&] {
        const int fd = ::open(plainPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        qsizetype done = 0;
        while (fd >= 0 && done < plain.size()) {
            const ssize_t n = ::write(fd, plain.constData() + done, size_t(plain.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    };
    out[QStringLiteral("plain_write_fsync_5MB")] = timesMs(runs, plainWrite, waitAsIdle);
    for (const auto &[name, size] : {std::pair{"1KB", 1024}, std::pair{"5MB", 5 * 1024 * 1024}}) {
        // Each save is of an edited note: a character longer than the last.
        const QString base = noteOf(size, u'n');
        std::vector<QString> edited;
        for (int i = 0; i < runs; ++i)
            edited.push_back(base + QString(i + 1, u'x'));
        qsizetype next = 0;
        // Between two saves in use the program has been idle: its log went
        // into the file then, as it does three seconds after a save.
        out[QStringLiteral("store_write_%1").arg(QLatin1String(name))] = timesMs(
            runs, [&] { (void)defaults.setString("note", edited[size_t(next++)]); }, waitAsIdle);
        next = 0;
        out[QStringLiteral("raw_write_%1").arg(QLatin1String(name))] = timesMs(
            runs, [&] { raw.write("note", edited[size_t(next++)].toUtf8()); }, waitAsIdle);
        // The same write of a value that is no note: nothing it replaces is kept.
        (void)defaults.setString("bench-value", base);
        next = 0;
        out[QStringLiteral("store_write_unversioned_%1").arg(QLatin1String(name))] = timesMs(
            runs, [&] { (void)defaults.setString("bench-value", edited[size_t(next++)]); },
            waitAsIdle);
    }
    // A note closed without an edit: the same text once more.
    const QString unchanged = noteOf(5 * 1024 * 1024, u'u');
    (void)defaults.setString("note", unchanged);
    out[QStringLiteral("store_write_unchanged_5MB")] = timesMs(
        runs, [&] { (void)defaults.setString("note", unchanged); }, waitAsIdle);

    // Note switch with two 5 MB notes: Ctrl+2 then Ctrl+1 (store, load, store, load).
    Notepad notepad(defaults);
    const QString five = noteOf(5 * 1024 * 1024, u'a');
    const QString fiveB = noteOf(5 * 1024 * 1024, u'b');
    (void)notepad.saveNoteText(1, five);
    (void)notepad.saveNoteText(2, fiveB);
    (void)defaults.setInteger("current-note", 1);
    LiveScrollCenter center;
    Popover popover;
    auto *editor = new MainViewController(EditorContext{&notepad, &center, nullptr});
    popover.setContentWidget(editor);
    popover.setContentSize(QSize(400, 300));
    popover.show();
    app.processEvents();
    out[QStringLiteral("editor_switch_5MB")] = timesMs(runs, [&] {
        editor->switchToNote2WithSender(nullptr);
        editor->switchToNote1WithSender(nullptr);
        app.processEvents();
    });
    QPlainTextEdit bare;
    bare.resize(400, 300);
    bare.show();
    bare.setPlainText(five);
    QString notes[2] = {five, fiveB};
    out[QStringLiteral("bare_switch_5MB")] = timesMs(runs, [&] {
        for (int target : {1, 0}) {
            raw.write(target ? "note" : "note-2", bare.toPlainText().toUtf8());
            bare.setPlainText(notes[target]);
        }
        app.processEvents();
    });
    popover.hide();

    // Loading a 20 MB note into a fresh editor and closing it (which stores
    // it) against a bare QPlainTextEdit doing the same.
    const QString twenty = noteOf(20 * 1024 * 1024, u'z');
    (void)notepad.saveNoteText(1, twenty);
    out[QStringLiteral("editor_load_20MB")] = timesMs(std::min(runs, 3), [&] {
        auto *fresh = new MainViewController(EditorContext{&notepad, &center, nullptr});
        popover.setContentWidget(fresh);
        popover.show();
        app.processEvents();
        popover.hide();
    });
    out[QStringLiteral("bare_load_20MB")] = timesMs(std::min(runs, 3), [&] {
        QPlainTextEdit view;
        view.resize(400, 300);
        view.setPlainText(QString::fromUtf8(twenty.toUtf8()));
        view.show();
        app.processEvents();
        raw.write("note", view.toPlainText().toUtf8()); // what closing the editor stores
    });
    // A 5 MB line without a break, against the same bytes in 80-column lines:
    // showing it in a fresh editor, and a keystroke at its end.
    for (const auto &[name, text] : {std::pair{"oneline", oneLineOf(5 * 1024 * 1024)},
                                     std::pair{"lines", noteOf(5 * 1024 * 1024, u'l')}}) {
        (void)notepad.saveNoteText(1, text);
        MainViewController *shown = nullptr;
        out[QStringLiteral("editor_show_5MB_%1").arg(QLatin1String(name))] =
            timesMs(std::min(runs, 3), [&] {
                shown = new MainViewController(EditorContext{&notepad, &center, nullptr});
                popover.setContentWidget(shown);
                popover.show();
                app.processEvents();
            });
        QPlainTextEdit *field = shown->noteView();
        field->moveCursor(QTextCursor::End);
        out[QStringLiteral("editor_key_5MB_%1").arg(QLatin1String(name))] =
            timesMs(std::max(runs, 5), [&] { typeAtEnd(*field); });
        popover.hide();
        QPlainTextEdit bare;
        bare.resize(400, 300);
        bare.show();
        out[QStringLiteral("bare_show_5MB_%1").arg(QLatin1String(name))] = timesMs(1, [&] {
            bare.setPlainText(text);
            app.processEvents();
        });
        bare.moveCursor(QTextCursor::End);
        out[QStringLiteral("bare_key_5MB_%1").arg(QLatin1String(name))] =
            timesMs(std::min(runs, 3), [&] { typeAtEnd(bare); });
    }

    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
