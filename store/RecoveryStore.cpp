// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecoveryStore.h"

#include "platform/Logging.h"
#include "platform/SafeFile.h"
#include "platform/XdgPaths.h"
#include "store/Utf8.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <unistd.h>

namespace {

constexpr char kMagic[] = "Scrivlet recovery 1\n";
// BLAKE2b: a checksum and a fingerprint of the stored text, at the speed of
// MD5 (SHA-256 took 64 ms for a 5 MB note, on the typing's thread).
constexpr auto kHash = QCryptographicHash::Blake2b_256;

// Header fields, one "name: value" a line, ended by an empty line.
std::optional<QByteArray> field(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2);
    }
    return std::nullopt;
}

} // namespace

RecoveryStore::RecoveryStore(QString folder)
    : m_folder(std::move(folder))
{}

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

QByteArray RecoveryStore::hashOf(const QString &text)
{
    // Over the UTF-16 units, so that a half surrogate counts as it is.
    return QCryptographicHash::hash(
               QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2), kHash)
        .toHex();
}

QByteArray RecoveryStore::baseHashOf(const QString &base)
{
    // Typing is kept every second over the same base: hashed once, not at
    // each write (a 5 MB note's base took longer to hash than to write).
    // Held here, the base's text cannot change under the same data pointer.
    if (base.constData() != m_hashedBase.constData() || base.size() != m_hashedBase.size()) {
        m_hashedBase = base;
        m_hashedBaseHash = hashOf(base);
    }
    return m_hashedBaseHash;
}

QByteArray RecoveryStore::encode(const QString &text, const QString &base,
                                 const QByteArray &baseHash)
{
    // UTF-8, readable in any editor; UTF-16 only for text UTF-8 cannot hold.
    const std::optional<QByteArray> utf8 = Utf8::exact(text);
    const QByteArray body =
        utf8 ? *utf8 : QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray out = kMagic;
    out += "encoding: " + QByteArray(utf8 ? "utf-8" : "utf-16le") + '\n';
    out += "base-length: " + QByteArray::number(base.size()) + '\n';
    out += "base-blake2b: " + baseHash + '\n';
    out += "length: " + QByteArray::number(body.size()) + '\n';
    out += "blake2b: " + QCryptographicHash::hash(body, kHash).toHex() + '\n';
    out += '\n';
    out += body;
    return out;
}

std::optional<RecoveryStore::Pending> RecoveryStore::decode(const QByteArray &bytes)
{
    Pending pending;
    if (!bytes.startsWith(kMagic)) {
        // A file of an older version: plain UTF-8, what it was typed over unknown.
        if (bytes.isEmpty())
            return std::nullopt;
        pending.text = QString::fromUtf8(bytes);
        return pending;
    }
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QByteArray body = bytes.mid(end + 2);
    const auto encoding = field(lines, "encoding");
    const auto baseLength = field(lines, "base-length");
    const auto baseHash = field(lines, "base-blake2b");
    const auto length = field(lines, "length");
    const auto hash = field(lines, "blake2b");
    bool ok = encoding && baseLength && baseHash && length && hash;
    // Complete, or it does not count: a cut or emptied file is no typing.
    ok = ok && length->toLongLong() == body.size() &&
         QCryptographicHash::hash(body, kHash).toHex() == *hash;
    if (!ok)
        return std::nullopt;
    if (*encoding == "utf-16le") {
        if (body.size() % 2)
            return std::nullopt;
        pending.text = QString(reinterpret_cast<const QChar *>(body.constData()), body.size() / 2);
    } else if (*encoding == "utf-8") {
        pending.text = QString::fromUtf8(body);
    } else {
        return std::nullopt;
    }
    pending.baseLength = baseLength->toLongLong();
    pending.baseHash = *baseHash;
    return pending;
}

bool RecoveryStore::write(qint64 note, const QString &text, const QString &base)
{
    // Also in memory: if neither the store nor this folder can be written, the
    // next editor of this run still shows the text.
    const QByteArray baseHash = baseHashOf(base);
    m_pending.insert(note, Pending{text, base.size(), baseHash});
    bool written = false;
    QString error;
    if (SafeFile::isLink(m_folder)) {
        error = QStringLiteral("the folder is a link, which is not followed");
    } else if (QDir().mkpath(m_folder)) {
        SafeFile::restrictToOwner(m_folder);
        const QByteArray bytes = encode(text, base, baseHash);
        written = bytes.size() <= maxFileBytes &&
                  SafeFile::write(fileFor(note), bytes, 0600, SafeFile::Links::Refuse, &error);
        if (bytes.size() > maxFileBytes)
            error = QStringLiteral("the note is larger than %1 bytes").arg(maxFileBytes);
    } else {
        error = QStringLiteral("the folder cannot be made");
    }
    // Said once for a run of failures; the next pause tries again anyway.
    if (!written && !m_failing)
        qCWarning(lcStore).noquote() << "cannot keep unsaved typing in" << m_folder << "-" << error;
    m_failing = !written;
    return written;
}

void RecoveryStore::clear(qint64 note)
{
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
    return it->text;
}

bool RecoveryStore::typedOver(qint64 note, const QString &stored) const
{
    const auto it = m_pending.constFind(note);
    return it != m_pending.constEnd() && it->baseLength == stored.size() &&
           it->baseHash == hashOf(stored);
}

QString RecoveryStore::textToShow(qint64 note, const QString &stored) const
{
    const auto it = m_pending.constFind(note);
    if (it == m_pending.constEnd() || it->text == stored)
        return stored;
    if (typedOver(note, stored))
        return it->text;
    return stored + QStringLiteral("\n\n") + markerLine() + u'\n' + it->text;
}
