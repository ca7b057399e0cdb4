// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QString>

#include <optional>

class QCommandLineParser;

// The note commands of the command line: --print [N], --append [N] [TEXT…]
// and --show [N]. Only reads them; NoteCommands carries them out.
class NoteCommandLine final
{
public:
    enum class Command { None, Print, Append, Show };
    // Exit status: 1 a failure or wrong arguments, 2 a note that does not exist.
    static constexpr int exitFailure = 1;
    static constexpr int exitNoSuchNote = 2;
    static constexpr qint64 mostNotes = 5;

    // Adds the options and their help to parser.
    explicit NoteCommandLine(QCommandLineParser &parser);

    // After parser.process(): which command the arguments give, with its
    // note and text; false when they are wrong (error(), exitCode()).
    // argumentsAreUtf8: whether the program's arguments were UTF-8 before
    // Qt read them (it reads a byte that is not as U+FFFD).
    [[nodiscard]] bool read(const QCommandLineParser &parser, bool argumentsAreUtf8 = true);
    // Whether each of the count arguments is UTF-8.
    static bool areUtf8(int count, const char *const *arguments);

    Command command() const { return m_command; }
    // 1 to mostNotes, or 0 for the current note.
    qint64 note() const { return m_note; }
    // The TEXT arguments joined by spaces; nothing when standard input is the text.
    const std::optional<QString> &text() const { return m_text; }
    QString error() const { return m_error; }
    int exitCode() const { return m_exitCode; }

    // The message for a note number outside 1 to count (count 3 or 5).
    static QString noSuchNote(const QString &note, qint64 count);

private:
    [[nodiscard]] bool fail(int exitCode, const QString &error);
    // N as given; false (and the error) when it is no note number.
    [[nodiscard]] bool readNote(const QString &argument);

    QCommandLineOption m_print;
    QCommandLineOption m_append;
    QCommandLineOption m_show;
    Command m_command = Command::None;
    qint64 m_note = 0;
    std::optional<QString> m_text;
    QString m_error;
    int m_exitCode = 0;
};
