// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/NoteCommandLine.h"

#include <QCommandLineParser>
#include <QTest>

// Checks how command-line words become a command, a note number and a text, and which exit code a
// wrong line gives. A table of argument lists feeds one test that builds a fresh parser per row,
// lets NoteCommandLine read it and compares the results. A separate test covers bytes that are not
// UTF-8: first the check on the raw arguments, then the refusal when its result is handed to the
// reading step as false.
class tst_NoteCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void textNotUtf8IsRefused();
};

using Command = NoteCommandLine::Command;
Q_DECLARE_METATYPE(NoteCommandLine::Command)

void tst_NoteCommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // 0: the arguments are right
    QTest::addColumn<Command>("command");
    QTest::addColumn<qint64>("note");
    QTest::addColumn<QString>("text"); // null: standard input
    // A null string stands for no text at all; the row with "" below expects a text that is
    // present but empty, so the two must stay distinct.
    const QString input;
    QTest::newRow("no command") << QStringList{} << 0 << Command::None << 0LL << input;
    QTest::newRow("print the current note")
        << QStringList{"--print"} << 0 << Command::Print << 0LL << input;
    QTest::newRow("print note 2") << QStringList{"--print", "2"} << 0 << Command::Print << 2LL
                                  << input;
    QTest::newRow("show note 5") << QStringList{"--show", "5"} << 0 << Command::Show << 5LL
                                 << input;
    QTest::newRow("append standard input")
        << QStringList{"--append"} << 0 << Command::Append << 0LL << input;
    QTest::newRow("append standard input to note 3")
        << QStringList{"--append", "3"} << 0 << Command::Append << 3LL << input;
    QTest::newRow("append words") << QStringList{"--append", "buy", "milk"} << 0 << Command::Append
                                  << 0LL << "buy milk";
    // Only the first word can name the note: "1" is taken as the note, and "3" stays in the text,
    // joined to "eggs" by a space.
    QTest::newRow("append words to note 1")
        << QStringList{"--append", "1", "3", "eggs"} << 0 << Command::Append << 1LL << "3 eggs";
    QTest::newRow("a text that only starts with a digit")
        << QStringList{"--append", "3 eggs"} << 0 << Command::Append << 0LL << "3 eggs";
    // After "--" the parser stops looking for options, so "-v" arrives as a word instead of
    // failing as an unknown option.
    QTest::newRow("a text after --")
        << QStringList{"--append", "2", "--", "-v"} << 0 << Command::Append << 2LL << "-v";
    QTest::newRow("an empty text")
        << QStringList{"--append", ""} << 0 << Command::Append << 0LL << "";
    // From here on the rows are refused: 2 where the note given is not one of the notes, 1 where
    // the arguments do not fit together.
    QTest::newRow("note 0") << QStringList{"--print", "0"} << 2 << Command::Print << 0LL << input;
    QTest::newRow("note 6") << QStringList{"--show", "6"} << 2 << Command::Show << 0LL << input;
    QTest::newRow("a huge number") << QStringList{"--append", "99999999999999999999999", "x"} << 2
                                   << Command::Append << 0LL << input;
    QTest::newRow("not a number") << QStringList{"--print", "two"} << 2 << Command::Print << 0LL
                                  << input;
    QTest::newRow("a sign is no number")
        << QStringList{"--show", "+2"} << 2 << Command::Show << 0LL << input;
    // U+0663 is the Arabic-Indic digit three, which Unicode-aware digit tests accept.
    QTest::newRow("another script's digits")
        << QStringList{"--print", QStringLiteral("\u0663")} << 2 << Command::Print << 0LL << input;
    QTest::newRow("two notes") << QStringList{"--print", "1", "2"} << 1 << Command::Print << 1LL
                               << input;
    QTest::newRow("two commands") << QStringList{"--print", "--append"} << 1 << Command::Print
                                  << 0LL << input;
    QTest::newRow("with the toggle")
        << QStringList{"--toggle", "--show"} << 1 << Command::Show << 0LL << input;
}

void tst_NoteCommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(Command, command);
    QFETCH(qint64, note);
    QFETCH(QString, text);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("toggle")));
    // Must come before parse(): nothing else here registers --print, --show and --append with the
    // parser.
    NoteCommandLine line(parser);
    QVERIFY(parser.parse(QStringList{QStringLiteral("scrivlet")} + arguments));
    const bool right = line.read(parser);
    QCOMPARE(right, exitCode == 0);
    QCOMPARE(line.exitCode(), exitCode);
    QCOMPARE(line.command(), command);
    QVERIFY(right || !line.error().isEmpty());
    // For a refused line the note and text columns are not compared, so their values in those rows
    // carry no meaning.
    if (!right)
        return;
    QCOMPARE(line.note(), note);
    QCOMPARE(line.text().has_value(), !text.isNull());
    if (line.text())
        QCOMPARE(*line.text(), text);
}

// Qt reads such an argument with U+FFFD in it: the note would get another text.
void tst_NoteCommandLine::textNotUtf8IsRefused()
{
    const char *const utf8[] = {"scrivlet", "--append", "2", "caf\xc3\xa9 \xf0\x9f\x98\x80"};
    QVERIFY(NoteCommandLine::areUtf8(4, utf8));
    // In order: a lone Latin-1 byte, an encoded surrogate (U+D800), an overlong form of ".", and a
    // four-byte sequence cut after three.
    for (const char *bytes : {"caf\xe9", "\xed\xa0\x80", "\xc0\xae", "\xf0\x9f\x98"}) {
        const char *const given[] = {"scrivlet", "--append", bytes};
        QVERIFY2(!NoteCommandLine::areUtf8(3, given), bytes);
    }
    QCommandLineParser parser;
    NoteCommandLine append(parser);
    QVERIFY(parser.parse({"scrivlet", "--append", "2", QStringLiteral("caf\uFFFD")}));
    // The false reports that the raw arguments failed the UTF-8 check; U+FFFD alone could also
    // have been typed.
    QVERIFY(!append.read(parser, false));
    QCOMPARE(append.exitCode(), 1);
    QCOMPARE(append.error(), QStringLiteral("The text is not UTF-8; nothing was added."));
    // Standard input is read later, and checked there; other commands take no text.
    for (const QStringList &arguments :
         {QStringList{"scrivlet", "--append", "2"}, QStringList{"scrivlet", "--print", "2"}}) {
        QCommandLineParser other;
        NoteCommandLine line(other);
        QVERIFY(other.parse(arguments));
        QVERIFY(line.read(other, false));
    }
}

QTEST_GUILESS_MAIN(tst_NoteCommandLine)
#include "tst_NoteCommandLine.moc"
