// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/NoteCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Turns the note options of the command line into one command with its note number and text,
// without touching a note. The constructor has to run before the parser processes the arguments,
// as it registers the options that read() looks up. read() picks the command, then takes the
// positional arguments by that command's rules. A refusal goes through fail(), which keeps the
// message and exit status for the caller.
QString tr(const char *text)
{
    return QCoreApplication::translate("NoteCommandLine", text);
}

// ASCII digits only: "-1", "+2" and an empty argument do not match, so after --append they count
// as text.
bool isDigits(const QString &argument)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(argument).hasMatch();
}

} // namespace

NoteCommandLine::NoteCommandLine(QCommandLineParser &parser)
    : m_print(QStringLiteral("print"),
              tr("Write note N (default: the current note) to standard output, as the note "
                 "holds it now."))
    , m_append(QStringLiteral("append"),
               tr("Add TEXT, or else standard input (up to 16 MB), at the end of note N "
                  "(default: the current note), on a line of its own."))
    , m_show(QStringLiteral("show"),
             tr("Show note N (default: the current note), starting Scrivlet if needed."))
{
    // Extends the description already set, so the caller has to set its own before this runs.
    parser.setApplicationDescription(
        parser.applicationDescription() +
        tr("\n\nExit status of --print, --append and --show: 0 done; 1 nothing done (the\n"
           "store cannot be read or written, a text over 16 MB or not UTF-8, Scrivlet\n"
           "running but not answering); 2 no such note."));
    parser.addOption(m_print);
    parser.addOption(m_append);
    parser.addOption(m_show);
    parser.addPositionalArgument(QStringLiteral("N"),
                                 tr("With --print, --append or --show: the note, 1 to 3 (1 to 5 "
                                    "in five-note mode)."),
                                 QStringLiteral("[N]"));
    parser.addPositionalArgument(QStringLiteral("TEXT"),
                                 tr("With --append: the text to add (after N, if given)."),
                                 QStringLiteral("[TEXT…]"));
}

QString NoteCommandLine::noSuchNote(const QString &note, qint64 count)
{
    return tr("There is no note %1: the notes are 1 to %2.").arg(note).arg(count);
}

// The result is false each time, so a caller can record the error and leave in one return
// statement.
bool NoteCommandLine::fail(int exitCode, const QString &error)
{
    m_exitCode = exitCode;
    m_error = error;
    return false;
}

bool NoteCommandLine::readNote(const QString &argument)
{
    if (!isDigits(argument))
        return fail(exitNoSuchNote,
                    tr("\"%1\" is not a note number: give 1 to 3 (1 to 5 in five-note mode).")
                        .arg(argument));
    bool valid = false;
    m_note = argument.toLongLong(&valid);
    // Too many digits for a qint64 clear valid. 0 is refused because it stands for the current
    // note. 4 and 5 pass in either mode; NoteCommands::noteIn checks them against the store's
    // mode.
    if (!valid || m_note < 1 || m_note > mostNotes)
        return fail(exitNoSuchNote,
                    tr("There is no note %1: the notes are 1 to 3 (1 to 5 in five-note mode).")
                        .arg(argument));
    return true;
}

bool NoteCommandLine::areUtf8(int count, const char *const *arguments)
{
    for (int i = 0; i < count; ++i) {
        // Stateless makes a sequence cut off at the argument's end an error, not a wait for more
        // bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(arguments[i])); // decodes when kept
        if (decoder.hasError())
            return false;
    }
    return true;
}

bool NoteCommandLine::read(const QCommandLineParser &parser, bool argumentsAreUtf8)
{
    const QStringList found = parser.optionNames();
    // Counts occurrences, so --print given twice is refused too.
    const qsizetype commands = std::count_if(found.begin(), found.end(), [](const QString &name) {
        return name == u"print" || name == u"append" || name == u"show" || name == u"toggle";
    });
    if (parser.isSet(m_print))
        m_command = Command::Print;
    else if (parser.isSet(m_append))
        m_command = Command::Append;
    else if (parser.isSet(m_show))
        m_command = Command::Show;
    if (m_command == Command::None)
        return true; // the positional arguments are not ours
    if (commands > 1)
        return fail(exitFailure, tr("Give one of --print, --append, --show and --toggle."));
    QStringList arguments = parser.positionalArguments();
    // "2 milk eggs" gives note 2 and "milk eggs"; "milk 2" is all text for the current note; "7
    // milk" fails.
    if (m_command == Command::Append) {
        // A first argument of digits alone is N; anything else is text.
        if (!arguments.isEmpty() && isDigits(arguments.constFirst()) &&
            !readNote(arguments.takeFirst()))
            return false;
        // With no argument left m_text stays unset, which means standard input; an empty argument
        // sets it to an empty text.
        if (!arguments.isEmpty())
            m_text = arguments.join(u' ');
        // Stored as Qt read it, the text would not be the one given.
        if (m_text && !argumentsAreUtf8)
            return fail(exitFailure, tr("The text is not UTF-8; nothing was added."));
        return true;
    }
    if (arguments.size() > 1)
        return fail(exitFailure, tr("Unexpected argument \"%1\".").arg(arguments.at(1)));
    // Without N, m_note stays 0, the current note.
    return arguments.isEmpty() || readNote(arguments.constFirst());
}
