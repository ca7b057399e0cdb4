// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/DesktopBinding.h"
#include "platform/gui/DesktopKeyNames.h"

#include <QTest>

// Checks the text conversions behind desktop shortcuts: Qt keys to GNOME and sway spellings,
// recorded names back to Qt keys, GNOME spellings to a comparable form, and a program path to a
// quoted shell command. Each test is a table: the _data function fills in the rows, and Qt Test
// runs the function of the same name once for each. The conversions are called without an object,
// so a new case needs just another row.
class tst_DesktopKeyNames : public QObject
{
    Q_OBJECT

private slots:
    void combinations_data();
    void combinations();
    void recordedNames_data();
    void recordedNames();
    void sameKeysCompareEqual_data();
    void sameKeysCompareEqual();
    void toggleCommandIsQuoted_data();
    void toggleCommandIsQuoted();
};

void tst_DesktopKeyNames::combinations_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("gnome");
    QTest::addColumn<QString>("sway");
    const int ctrlAlt = int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("Ctrl+Alt+K") << ctrlAlt << int(Qt::Key_K) << "<Control><Alt>k"
                                << "Ctrl+Mod1+k";
    // Qt's modifiers are a set of flags without an order, so the order in the text is fixed by the
    // conversion: Control, Alt, Shift, Super. For sway, Alt is Mod1 and Super is Mod4.
    QTest::newRow("every modifier")
        << int(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)
        << int(Qt::Key_N) << "<Control><Alt><Shift><Super>n"
        << "Ctrl+Mod1+Shift+Mod4+n";
    QTest::newRow("Super+Space") << int(Qt::MetaModifier) << int(Qt::Key_Space) << "<Super>space"
                                 << "Mod4+space";
    // With no modifiers the key name stands alone, without a prefix or a plus sign.
    QTest::newRow("F5 alone") << 0 << int(Qt::Key_F5) << "F5"
                              << "F5";
    QTest::newRow("digit") << ctrlAlt << int(Qt::Key_3) << "<Control><Alt>3"
                           << "Ctrl+Mod1+3";
    QTest::newRow("punctuation") << int(Qt::ControlModifier) << int(Qt::Key_Comma)
                                 << "<Control>comma"
                                 << "Ctrl+comma";
    QTest::newRow("page up") << ctrlAlt << int(Qt::Key_PageUp) << "<Control><Alt>Page_Up"
                             << "Ctrl+Mod1+Page_Up";
    // Qt's code for this key is the capital letter, U+00C4. The result names the small one,
    // U+00E4, just as Key_K gives k.
    QTest::newRow("a letter beyond ASCII")
        << ctrlAlt << int(Qt::Key_Adiaeresis) << "<Control><Alt>U00E4"
        << "Ctrl+Mod1+U00E4";
    // Layouts put X's own keysyms on these keys, not the Unicode ones:
    // a binding of U043B would never match Russian's л.
    QTest::newRow("Cyrillic, as recorded without Ctrl")
        << int(Qt::AltModifier | Qt::MetaModifier) << 0x41b << "<Alt><Super>Cyrillic_el"
        << "Mod1+Mod4+Cyrillic_el";
    // 0x11a is the capital letter. It has to be made small, U+011B, before the X name is looked
    // up, or the result would be the name of the capital.
    QTest::newRow("Czech e caron") << ctrlAlt << 0x11a << "<Control><Alt>ecaron"
                                   << "Ctrl+Mod1+ecaron";
    // The same step for Greek: capital omega, 0x3a9, has to give the name of the small letter.
    QTest::newRow("Greek") << ctrlAlt << 0x3a9 << "<Control><Alt>Greek_omega"
                           << "Ctrl+Mod1+Greek_omega";
    QTest::newRow("euro sign") << ctrlAlt << 0x20ac << "<Control><Alt>EuroSign"
                               << "Ctrl+Mod1+EuroSign";
    // Without an X name the fallback is U and the code in hexadecimal, so 0x263a gives U263A.
    QTest::newRow("a character X has no keysym of its own for")
        << ctrlAlt << 0x263a << "<Control><Alt>U263A"
        << "Ctrl+Mod1+U263A";
    // Qt's codes for dead keys lie beyond the range of Unicode, so the U form cannot serve as a
    // fallback and a name is needed.
    QTest::newRow("dead key") << ctrlAlt << int(Qt::Key_Dead_Circumflex)
                              << "<Control><Alt>dead_circumflex"
                              << "Ctrl+Mod1+dead_circumflex";
    QTest::newRow("media key") << 0 << int(Qt::Key_MediaPlay) << "XF86AudioPlay"
                               << "XF86AudioPlay";
    // Both functions return an empty text here, not the modifiers with the key missing.
    QTest::newRow("a key without a name") << ctrlAlt << int(Qt::Key_unknown) << ""
                                          << "";
}

void tst_DesktopKeyNames::combinations()
{
    QFETCH(int, modifiers);
    QFETCH(int, key);
    QFETCH(QString, gnome);
    QFETCH(QString, sway);
    QCOMPARE(DesktopKeyNames::gnomeAccelerator(Qt::KeyboardModifiers(modifiers), key), gnome);
    QCOMPARE(DesktopKeyNames::swayCombination(Qt::KeyboardModifiers(modifiers), key), sway);
}

void tst_DesktopKeyNames::recordedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::newRow("letter") << "k" << int(Qt::Key_K);
    QTest::newRow("function key") << "F5" << int(Qt::Key_F5);
    QTest::newRow("Space") << "Space" << int(Qt::Key_Space);
    QTest::newRow("comma") << "," << int(Qt::Key_Comma);
    // Takes the small letter, U+043B, and expects 0x41b, the capital: Qt key codes stand for
    // capitals, so the name's letter has to be raised first.
    QTest::newRow("Cyrillic") << QStringLiteral("\u043b") << 0x41b;
    QTest::newRow("dead key") << "dead_circumflex" << int(Qt::Key_Dead_Circumflex);
    // Covers the end of the named dead keys, where a bound set one too low would lose a key.
    QTest::newRow("the last dead key named") << "dead_horn" << int(Qt::Key_Dead_Horn);
    // Zero is the answer for a name that belongs to no key; the dead_ prefix alone is not enough.
    QTest::newRow("no such dead key") << "dead_nonsense" << 0;
}

void tst_DesktopKeyNames::recordedNames()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QCOMPARE(DesktopKeyNames::keyOfRecordedName(name), key);
}

void tst_DesktopKeyNames::sameKeysCompareEqual_data()
{
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("equal");
    QTest::newRow("Primary is Control") << "<Primary><Alt>k"
                                        << "<Control><Alt>k" << true;
    // Ctrl and Control are one modifier, as are mod1 and Alt. Neither the order of the modifiers
    // nor the case of any part may count.
    QTest::newRow("order and case") << "<Alt><Ctrl>K"
                                    << "<control><mod1>k" << true;
    QTest::newRow("Mod4 is Super") << "<Mod4>t"
                                   << "<Super>t" << true;
    QTest::newRow("another modifier") << "<Control><Alt>k"
                                      << "<Control><Shift>k" << false;
    QTest::newRow("another key") << "<Control><Alt>k"
                                 << "<Control><Alt>j" << false;
    // All modifiers have to match: sharing Control, Alt and k is not enough when one side also
    // asks for Shift.
    QTest::newRow("a modifier more") << "<Control><Alt>k"
                                     << "<Control><Alt><Shift>k" << false;
    QTest::newRow("none is nothing") << ""
                                     << "disabled" << true;
}

void tst_DesktopKeyNames::sameKeysCompareEqual()
{
    QFETCH(QString, one);
    QFETCH(QString, other);
    QFETCH(bool, equal);
    // The canonical texts are compared with each other, not with a fixed string, so their form may
    // change as long as the same pairs stay equal.
    QCOMPARE(DesktopKeyNames::canonicalGnomeAccelerator(one) ==
                 DesktopKeyNames::canonicalGnomeAccelerator(other),
             equal);
}

// A path that needs quoting is quoted as a whole, while --toggle stays outside the quotes so that
// the shell passes it as an argument of its own.
void tst_DesktopKeyNames::toggleCommandIsQuoted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("command");
    QTest::newRow("plain") << "/usr/bin/scrivlet"
                           << "/usr/bin/scrivlet --toggle";
    QTest::newRow("a space") << "/home/me/my apps/scrivlet"
                             << "'/home/me/my apps/scrivlet' --toggle";
    // Inside single quotes the shell expands nothing: the semicolon ends no command, and ~ and
    // $(x) stay plain text.
    QTest::newRow("shell characters") << "/tmp/a;rm -rf ~/$(x)/scrivlet"
                                      << "'/tmp/a;rm -rf ~/$(x)/scrivlet' --toggle";
    // A single quote cannot be escaped within single quotes. The string is closed after it, the
    // quote follows in double quotes, and a new string opens before s.
    QTest::newRow("a quote") << "/tmp/it's/scrivlet"
                             << "'/tmp/it'\"'\"'s/scrivlet' --toggle";
    // sway runs a line's commands split at a comma that is not quoted.
    QTest::newRow("a comma") << "/opt/notes,tools/scrivlet"
                             << "'/opt/notes,tools/scrivlet' --toggle";
    // The ë alone brings the quotes here, as nothing else in the path calls for them.
    QTest::newRow("not ASCII") << QStringLiteral("/home/zo\u00eb/scrivlet")
                               << QStringLiteral("'/home/zo\u00eb/scrivlet' --toggle");
}

void tst_DesktopKeyNames::toggleCommandIsQuoted()
{
    QFETCH(QString, program);
    QFETCH(QString, command);
    QCOMPARE(DesktopBinding::toggleCommand(program), command);
}

// This macro creates a QCoreApplication, so the key names are checked without a display or a real
// keyboard layout.
QTEST_GUILESS_MAIN(tst_DesktopKeyNames)
#include "tst_DesktopKeyNames.moc"
