// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecoveryStore.h"

#include "platform/base/Logging.h"
#include "platform/base/SafeFile.h"
#include "platform/base/XdgPaths.h"
#include "store/Utf8.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "Scrivlet recovery 1\n";
constexpr char kJournalMagic[] = "Scrivlet recovery 2\n";
// BLAKE2b: a checksum and a fingerprint of the stored text, at the speed of
// MD5 (SHA-256 took 64 ms for a 5 MB note, on the typing's thread).
constexpr auto kHash = QCryptographicHash::Blake2b_256;
constexpr auto kRecordHash = QCryptographicHash::Blake2b_160;
constexpr qint64 kCompactFromBytes = 4 * 1024 * 1024; // a journal this big may start again

// Header fields, one "name: value" a line, ended by an empty line.
std::optional<QByteArray> field(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2);
    }
    return std::nullopt;
}

QByteArray recordCheck(const QByteArray &chain, QByteArrayView fields, QByteArrayView body)
{
    QCryptographicHash hash(kRecordHash);
    hash.addData(chain);
    hash.addData(fields);
    hash.addData(body);
    return hash.result().toHex();
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

RecoveryStore::RecoveryStore(QString folder)
    : m_folder(std::move(folder))
{}

RecoveryStore::~RecoveryStore()
{
    for (const Journal &journal : std::as_const(m_journals))
        ::close(journal.fd);
}

bool RecoveryStore::Pending::whole() const
{
    return !edits.isEmpty() && edits.first().at == 0 && edits.first().removed == baseLength;
}

std::optional<QString> RecoveryStore::Pending::text() const
{
    if (base)
        return NoteEdit::apply(*base, edits);
    // The first edit replaces all of the base: the rest goes over what it
    // inserted (never over a stand-in as long as the header says the base
    // was, which a damaged file may put at a terabyte).
    if (whole())
        return NoteEdit::apply(edits.first().inserted, edits.mid(1));
    return std::nullopt;
}

QString RecoveryStore::defaultFolder(const QString &bundleId)
{
    return XdgPaths::stateHome() + u'/' + bundleId;
}

QString RecoveryStore::fileFor(qint64 note) const
{
    return m_folder + QStringLiteral("/note-%1.recovery").arg(note);
}

QString RecoveryStore::markerLine()
{
    return QStringLiteral("--- Recovered typing: Scrivlet ended before storing it, and it was "
                          "typed over an earlier version of this note. Keep what you need. ---");
}

QByteArray RecoveryStore::fingerprintOf(const QString &text)
{
    // CRC-32 with the length beside it: it tells texts apart as well as an
    // accident needs (what may write the file may write anything), at ten
    // times BLAKE2b's speed (a 20 MB note: 6.5 ms against 71, once a journal).
    const auto *bytes = reinterpret_cast<const Bytef *>(text.constData());
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qsizetype done = 0, total = text.size() * 2; done < total;) {
        const uInt chunk = uInt(std::min<qsizetype>(total - done, 1 << 30));
        crc = crc32(crc, bytes + done, chunk);
        done += chunk;
    }
    return "crc32:" + QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0');
}

QByteArray RecoveryStore::hashOf(const QString &text)
{
    // Over the UTF-16 units, so that a half surrogate counts as it is.
    return QCryptographicHash::hash(
               QByteArrayView(reinterpret_cast<const char *>(text.constData()), text.size() * 2),
               kHash)
        .toHex();
}

QByteArray RecoveryStore::baseHashOf(const QString &base)
{
    // Typing is kept every second over the same base: hashed once, not at
    // each write (a 5 MB note's base took longer to hash than to write).
    // Held here, the base's text cannot change under the same data pointer.
    // (Nothing hashed yet: an empty base shares its data with the null one held.)
    if (m_hashedBaseHash.isEmpty() || base.constData() != m_hashedBase.constData() ||
        base.size() != m_hashedBase.size()) {
        m_hashedBase = base;
        m_hashedBaseHash = fingerprintOf(base);
    }
    return m_hashedBaseHash;
}

QByteArray RecoveryStore::header(qint64 baseLength, const QByteArray &baseHash)
{
    QByteArray out = kJournalMagic;
    out += "base-length: " + QByteArray::number(baseLength) + '\n';
    out += "base-crc32: " + baseHash.mid(6) + '\n';
    out += '\n';
    return out;
}

QByteArray RecoveryStore::records(const QList<NoteEdit> &edits, QByteArray *chain)
{
    QByteArray out;
    for (const NoteEdit &edit : edits) {
        // UTF-8, readable in any editor; UTF-16 only for text UTF-8 cannot hold.
        const std::optional<QByteArray> utf8 = Utf8::exact(edit.inserted);
        const QByteArray body =
            utf8 ? *utf8
                 : QByteArray(reinterpret_cast<const char *>(edit.inserted.constData()),
                              edit.inserted.size() * 2);
        const QByteArray fields =
            "@ " + QByteArray::number(edit.at) + ' ' + QByteArray::number(edit.removed) +
            (utf8 ? " utf-8 " : " utf-16le ") + QByteArray::number(body.size());
        *chain = recordCheck(*chain, fields, body);
        out += fields + ' ' + *chain + '\n' + body + '\n';
    }
    return out;
}

std::optional<RecoveryStore::Pending> RecoveryStore::decode(const QByteArray &bytes)
{
    Pending pending;
    const bool journal = bytes.startsWith(kJournalMagic);
    if (!journal && !bytes.startsWith(kMagic)) {
        // A file of an older version: plain UTF-8, what it was typed over unknown.
        if (bytes.isEmpty())
            return std::nullopt;
        pending.edits = {NoteEdit{0, 0, Utf8::text(bytes)}};
        pending.baseLength = 0;
        return pending;
    }
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const auto baseLength = field(lines, "base-length");
    // (A file of version 1 names its base by BLAKE2b, and so does a journal
    // of the builds before its CRC-32.)
    const auto crc = journal ? field(lines, "base-crc32") : std::nullopt;
    const auto blake2b = crc ? std::nullopt : field(lines, "base-blake2b");
    if (!baseLength || (!crc && !blake2b))
        return std::nullopt;
    pending.baseLength = baseLength->toLongLong();
    pending.baseHash = crc ? "crc32:" + *crc : "blake2b:" + *blake2b;
    if (!journal) {
        // A whole text, checked as a whole.
        const QByteArray body = bytes.mid(end + 2);
        const auto encoding = field(lines, "encoding");
        const auto length = field(lines, "length");
        const auto hash = field(lines, "blake2b");
        if (!encoding || !length || !hash || length->toLongLong() != body.size() ||
            QCryptographicHash::hash(body, kHash).toHex() != *hash)
            return std::nullopt;
        QString text;
        if (*encoding == "utf-16le" && body.size() % 2 == 0)
            text = QString(reinterpret_cast<const QChar *>(body.constData()), body.size() / 2);
        else if (*encoding == "utf-8")
            text = Utf8::text(body);
        else
            return std::nullopt;
        pending.edits = {NoteEdit{0, pending.baseLength, text}};
        return pending;
    }
    QByteArray chain = QCryptographicHash::hash(bytes.left(end + 2), kRecordHash).toHex();
    qsizetype at = end + 2;
    while (at < bytes.size()) {
        // The last record may be cut or torn (a kill or power cut while it
        // was written): the records before it stand. Anything wrong with
        // more after it is no accident: the journal does not count.
        const qsizetype lineEnd = bytes.indexOf('\n', at);
        if (lineEnd < 0)
            break;
        const QList<QByteArray> parts = bytes.mid(at, lineEnd - at).split(' ');
        bool ok = parts.size() == 6 && parts[0] == "@";
        NoteEdit edit;
        qint64 bodyBytes = 0;
        bool number = false;
        if (ok) {
            edit.at = parts[1].toLongLong(&number);
            ok = number && edit.at >= 0;
            edit.removed = parts[2].toLongLong(&number);
            ok = ok && number && edit.removed >= 0;
            bodyBytes = parts[4].toLongLong(&number);
            ok = ok && number && bodyBytes >= 0 && (parts[3] == "utf-8" || parts[3] == "utf-16le");
        }
        const qsizetype bodyEnd = lineEnd + 1 + qsizetype(bodyBytes);
        if (ok && bodyEnd >= bytes.size())
            break; // cut short
        const QByteArrayView fields(bytes.constData() + at,
                                    parts.size() == 6 ? lineEnd - at - parts[5].size() - 1 : 0);
        const QByteArrayView body(bytes.constData() + lineEnd + 1, ok ? bodyBytes : 0);
        ok = ok && bytes[bodyEnd] == '\n' && recordCheck(chain, fields, body) == parts[5];
        if (!ok) {
            if (!ok && (bodyEnd + 1 >= bytes.size() || bytes.indexOf('\n', lineEnd + 1) < 0))
                break; // torn at the end
            return std::nullopt;
        }
        chain = parts[5];
        if (parts[3] == "utf-8") {
            edit.inserted = Utf8::text(body);
        } else {
            if (body.size() % 2)
                return std::nullopt;
            edit.inserted = QString(reinterpret_cast<const QChar *>(body.data()), body.size() / 2);
        }
        pending.edits.append(edit);
        at = bodyEnd + 1;
    }
    if (pending.edits.isEmpty())
        return std::nullopt; // nothing typed, or nothing of it whole
    return pending;
}

bool RecoveryStore::usableFolder(QString *error)
{
    if (SafeFile::isLink(m_folder)) {
        *error = QStringLiteral("the folder is a link, which is not followed");
        return false;
    }
    if (!SafeFile::makeFolders(m_folder)) {
        *error = QStringLiteral("the folder cannot be made");
        return false;
    }
    SafeFile::restrictToOwner(m_folder);
    return true;
}

bool RecoveryStore::noteResult(bool written, const QString &error)
{
    // Said once for a run of failures; the next pause tries again anyway.
    if (!written && !m_failing) {
        qCWarning(lcStore).noquote() << "cannot keep unsaved typing in" << m_folder << "-" << error;
        if (m_problemHandler && !m_told) {
            m_told = true;
            m_problemHandler(
                QCoreApplication::translate(
                    "Store", "Scrivlet cannot keep what you type in %1 (%2), so a crash before a "
                             "note closes would lose it; the notes are still stored as they close.")
                    .arg(m_folder, error));
        }
    }
    m_failing = !written;
    return written;
}

bool RecoveryStore::startJournal(qint64 note, const Pending &pending, QString *error)
{
    closeJournal(note);
    if (!usableFolder(error))
        return false;
    QByteArray bytes = header(pending.baseLength, pending.baseHash);
    QByteArray chain = QCryptographicHash::hash(bytes, kRecordHash).toHex();
    bytes += records(pending.edits, &chain);
    if (bytes.size() > maxFileBytes) {
        *error = QStringLiteral("the note is larger than %1 bytes").arg(maxFileBytes);
        return false;
    }
    const QString path = fileFor(note);
    if (!SafeFile::write(path, bytes, 0600, SafeFile::Links::Refuse, error))
        return false;
    // Kept open for the records to come: the file just made, no link.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        m_journals.insert(note, Journal{fd, info.st_dev, info.st_ino, bytes.size(), chain});
    else if (fd >= 0)
        ::close(fd);
    return true;
}

bool RecoveryStore::appendToJournal(qint64 note, const QList<NoteEdit> &edits, QString *error)
{
    Journal &journal = m_journals[note];
    // Still the file we made, as we left it? Removed, replaced, emptied or
    // added to meanwhile, it starts again: records after another program's
    // bytes would not count (or, in an emptied file, read as plain text).
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(fileFor(note)).constData(), &info) != 0 ||
        info.st_dev != journal.device || info.st_ino != journal.inode ||
        info.st_size != journal.size)
        return startJournal(note, m_pending.value(note), error);
    QByteArray chain = journal.chain;
    const QByteArray bytes = records(edits, &chain);
    if (journal.size + bytes.size() > maxFileBytes) {
        *error = QStringLiteral("the typing is larger than %1 bytes").arg(maxFileBytes);
        return false;
    }
    if (!writeAll(journal.fd, bytes) || ::fdatasync(journal.fd) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        // The next time writes the whole journal afresh, these edits in it.
        closeJournal(note);
        return false;
    }
    journal.size += bytes.size();
    journal.chain = chain;
    return true;
}

void RecoveryStore::closeJournal(qint64 note)
{
    const auto it = m_journals.constFind(note);
    if (it == m_journals.constEnd())
        return;
    ::close(it->fd);
    m_journals.erase(it);
}

bool RecoveryStore::write(qint64 note, const QString &text, const QString &base)
{
    // Also in memory: if neither the store nor this folder can be written, the
    // next editor of this run still shows the text.
    Pending pending{base, base.size(), baseHashOf(base), {NoteEdit{0, base.size(), text}}};
    m_pending.insert(note, pending);
    QString error;
    return noteResult(startJournal(note, pending, &error), error);
}

bool RecoveryStore::append(qint64 note, const QList<NoteEdit> &edits, const QString &base)
{
    auto it = m_pending.find(note);
    const bool sameBase = it != m_pending.end() && it->base &&
                          it->base->constData() == base.constData() &&
                          it->base->size() == base.size();
    if (!sameBase) {
        closeJournal(note);
        it = m_pending.insert(note, Pending{base, base.size(), baseHashOf(base), {}});
    }
    it->edits += edits;
    // A journal grown past twice the note (typing over typing, a long
    // session) starts again as the whole text: replay stays quick, the file small.
    const auto journal = m_journals.constFind(note);
    const qint64 bound = std::max<qint64>(kCompactFromBytes, 2 * 2 * qint64(base.size()));
    if (journal != m_journals.constEnd() && journal->size > bound) {
        if (const std::optional<QString> text = it->text())
            it->edits = {NoteEdit{0, base.size(), *text}};
        closeJournal(note);
    }
    QString error;
    const bool written = m_journals.contains(note) ? appendToJournal(note, edits, &error)
                                                   : startJournal(note, *it, &error);
    return noteResult(written, error);
}

void RecoveryStore::clear(qint64 note)
{
    closeJournal(note);
    m_pending.remove(note);
    // The name itself goes, never what a link there may point to.
    (void)::unlink(QFile::encodeName(fileFor(note)).constData());
}

QList<qint64> RecoveryStore::load()
{
    static const QRegularExpression name(QStringLiteral("^note-(-?\\d+)\\.recovery$"));
    QList<qint64> notes;
    if (SafeFile::isLink(m_folder)) {
        qCWarning(lcStore).noquote() << m_folder << "is a link; it is not followed";
        return notes;
    }
    const QDir dir(m_folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::System)) {
        const auto match = name.match(entry);
        if (!match.hasMatch())
            continue;
        bool valid = false;
        const qint64 note = match.captured(1).toLongLong(&valid);
        if (!valid || note < firstNote || note > lastNote ||
            entry != QFileInfo(fileFor(note)).fileName()) {
            // No such note: nothing typed can be waiting for it.
            (void)::unlink(QFile::encodeName(dir.filePath(entry)).constData());
            continue;
        }
        QString error;
        const auto bytes = SafeFile::read(dir.filePath(entry), maxFileBytes, &error);
        const auto pending = bytes ? decode(*bytes) : std::nullopt;
        if (!pending) {
            qCWarning(lcStore).noquote()
                << "not using" << dir.filePath(entry) << "-"
                << (bytes ? QStringLiteral("it is incomplete or damaged") : error);
            continue;
        }
        m_pending.insert(note, *pending);
        notes.append(note);
    }
    return notes;
}

std::optional<QString> RecoveryStore::pendingText(qint64 note) const
{
    const auto it = m_pending.constFind(note);
    if (it == m_pending.constEnd())
        return std::nullopt;
    return it->text();
}

std::optional<QString> RecoveryStore::recoveredText(qint64 note, const QString &stored) const
{
    const auto it = m_pending.constFind(note);
    if (it == m_pending.constEnd())
        return std::nullopt;
    if (auto text = it->text())
        return text;
    if (typedOver(note, stored))
        return NoteEdit::apply(stored, it->edits);
    return std::nullopt;
}

bool RecoveryStore::typedOver(qint64 note, const QString &stored) const
{
    const auto it = m_pending.constFind(note);
    if (it == m_pending.constEnd() || it->baseLength != stored.size())
        return false;
    if (it->base && it->base->constData() == stored.constData())
        return true;
    return it->baseHash == (it->baseHash.startsWith("crc32:") ? fingerprintOf(stored)
                                                              : "blake2b:" + hashOf(stored));
}

QString RecoveryStore::textToShow(qint64 note, const QString &stored) const
{
    const auto it = m_pending.constFind(note);
    if (it == m_pending.constEnd())
        return stored;
    const std::optional<QString> recovered = recoveredText(note, stored);
    if (recovered == stored)
        return stored;
    if (recovered && typedOver(note, stored))
        return *recovered;
    QString typing;
    if (recovered) {
        typing = *recovered;
    } else {
        // Edits of another text, which they are never replayed over: what
        // was typed, in the order it was, so that none of it is lost.
        QStringList pieces;
        for (const NoteEdit &edit : it->edits) {
            if (!edit.inserted.isEmpty())
                pieces << edit.inserted;
        }
        typing = pieces.join(u'\n');
    }
    return stored + QStringLiteral("\n\n") + markerLine() + u'\n' + typing;
}
