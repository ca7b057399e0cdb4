// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>

#include <vector>

// Writes committed together, in one transaction (UserDefaults::commit): all
// of them are stored, in the order they were added, or none is. A close that
// stores a note and its settings builds one batch, so it syncs once.
class WriteBatch final
{
public:
    enum class Kind { Text, Integer, Real, Bool, Data };

    void setString(QAnyStringView key, const QString &value);
    void setInteger(QAnyStringView key, qint64 value);
    void setDouble(QAnyStringView key, double value);
    void setBool(QAnyStringView key, bool value);
    void setData(QAnyStringView key, const QByteArray &value);
    void remove(QAnyStringView key);
    // A value's bytes as another write stored them (text or blob): an
    // earlier version put back, whose write stays in order (append()).
    void setStored(QAnyStringView key, Kind kind, const QByteArray &bytes, bool blob);
    // other's writes, after the writes already here. An earlier write of the
    // same key is dropped, the later one would win; but not across a value
    // put back: the text it replaces is kept as a version, so it goes in first.
    void append(const WriteBatch &other);

    bool isEmpty() const { return m_writes.empty(); }
    // The bytes of the values, for the page cache's room.
    qsizetype valueBytes() const;

    struct Write
    {
        QByteArray key;
        Kind kind = Kind::Text;
        bool remove = false;
        bool blob = false; // text that UTF-8 cannot hold goes as its UTF-16 units
        QByteArray bytes;  // text (UTF-8) and data
        qint64 integer = 0;
        double real = 0;
        bool putBack = false; // setStored()
    };
    const std::vector<Write> &writes() const { return m_writes; }
    // One write as another batch holds it.
    void addWrite(const Write &write) { m_writes.push_back(write); }

private:
    Write &add(QAnyStringView key, Kind kind);

    std::vector<Write> m_writes;
};
