// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/WriteBatch.h"

#include "store/Utf8.h"

#include <algorithm>

namespace {

QByteArray keyBytes(QAnyStringView key)
{
    return key.toString().toUtf8();
}

} // namespace

void WriteBatch::setString(QAnyStringView key, const QString &value)
{
    Write write;
    write.key = keyBytes(key);
    write.kind = Kind::Text;
    if (const std::optional<QByteArray> utf8 = Utf8::exact(value)) {
        write.bytes = *utf8;
    } else {
        // Text that is not valid UTF-16 is kept as its raw code units.
        write.blob = true;
        write.bytes =
            QByteArray(reinterpret_cast<const char *>(value.constData()), value.size() * 2);
    }
    m_writes.push_back(std::move(write));
}

void WriteBatch::setInteger(QAnyStringView key, qint64 value)
{
    Write write;
    write.key = keyBytes(key);
    write.kind = Kind::Integer;
    write.integer = value;
    m_writes.push_back(std::move(write));
}

void WriteBatch::setDouble(QAnyStringView key, double value)
{
    Write write;
    write.key = keyBytes(key);
    write.kind = Kind::Real;
    write.real = value;
    m_writes.push_back(std::move(write));
}

void WriteBatch::setBool(QAnyStringView key, bool value)
{
    Write write;
    write.key = keyBytes(key);
    write.kind = Kind::Bool;
    write.integer = value ? 1 : 0;
    m_writes.push_back(std::move(write));
}

void WriteBatch::setData(QAnyStringView key, const QByteArray &value)
{
    Write write;
    write.key = keyBytes(key);
    write.kind = Kind::Data;
    write.bytes = value;
    m_writes.push_back(std::move(write));
}

void WriteBatch::remove(QAnyStringView key)
{
    Write write;
    write.key = keyBytes(key);
    write.kind = Kind::Text;
    write.remove = true;
    m_writes.push_back(std::move(write));
}

void WriteBatch::append(const WriteBatch &other)
{
    // An earlier write of a key that is written again goes: in one
    // transaction the later one wins anyway, and a queue held up by a lock
    // keeps one copy of a note however often it is saved meanwhile.
    std::erase_if(m_writes, [&](const Write &write) {
        return std::any_of(other.m_writes.begin(), other.m_writes.end(),
                           [&](const Write &later) { return later.key == write.key; });
    });
    m_writes.insert(m_writes.end(), other.m_writes.begin(), other.m_writes.end());
}

qsizetype WriteBatch::valueBytes() const
{
    qsizetype bytes = 0;
    for (const Write &write : m_writes)
        bytes += write.bytes.size();
    return bytes;
}
