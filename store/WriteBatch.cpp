// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/WriteBatch.h"

#include "store/Utf8.h"

WriteBatch::Write &WriteBatch::add(QAnyStringView key, Kind kind)
{
    Write &write = m_writes.emplace_back();
    write.key = key.toString().toUtf8();
    write.kind = kind;
    return write;
}

void WriteBatch::setString(QAnyStringView key, const QString &value)
{
    Write &write = add(key, Kind::Text);
    if (const std::optional<QByteArray> utf8 = Utf8::exact(value)) {
        write.bytes = *utf8;
    } else {
        // Text that is not valid UTF-16 is kept as its raw code units.
        write.blob = true;
        write.bytes =
            QByteArray(reinterpret_cast<const char *>(value.constData()), value.size() * 2);
    }
}

void WriteBatch::setInteger(QAnyStringView key, qint64 value)
{
    add(key, Kind::Integer).integer = value;
}

void WriteBatch::setDouble(QAnyStringView key, double value)
{
    add(key, Kind::Real).real = value;
}

void WriteBatch::setBool(QAnyStringView key, bool value)
{
    add(key, Kind::Bool).integer = value ? 1 : 0;
}

void WriteBatch::setData(QAnyStringView key, const QByteArray &value)
{
    add(key, Kind::Data).bytes = value;
}

void WriteBatch::setStored(QAnyStringView key, Kind kind, const QByteArray &bytes, bool blob)
{
    Write &write = add(key, kind);
    write.bytes = bytes;
    write.blob = blob;
    write.putBack = true;
    // Numbers are bound as numbers; their stored text says which.
    write.integer = bytes.toLongLong();
    write.real = bytes.toDouble();
}

void WriteBatch::remove(QAnyStringView key)
{
    add(key, Kind::Text).remove = true;
}
void WriteBatch::append(const WriteBatch &other)
{
    // An earlier write of a key that is written again goes: in one
    // transaction the later one wins anyway, and a queue held up by a lock
    // keeps one copy of a note however often it is saved meanwhile. A value
    // put back and the write before it stay: that one's text becomes the
    // version the user can undo the put back with.
    for (const Write &later : other.m_writes) {
        if (later.putBack)
            continue;
        for (auto i = m_writes.size(); i-- > 0;) {
            if (m_writes[i].key != later.key)
                continue;
            if (m_writes[i].putBack)
                break;
            m_writes.erase(m_writes.begin() + qsizetype(i));
        }
    }
    m_writes.insert(m_writes.end(), other.m_writes.begin(), other.m_writes.end());
}

qsizetype WriteBatch::valueBytes() const
{
    qsizetype bytes = 0;
    for (const Write &write : m_writes)
        bytes += write.bytes.size();
    return bytes;
}
