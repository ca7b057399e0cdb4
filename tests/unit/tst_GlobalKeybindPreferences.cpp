// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "platform/gui/PortalHotKeyCenter.h"
#include "platform/gui/X11HotKeyCenter.h"
#include "settings/ShortcutRecorder.h"

#include <QKeyEvent>
#include <QTest>

using Keybind = GlobalKeybindPreferences;
// Lets a whole record be a column of a test table, stored in a row and taken out again by QFETCH.
Q_DECLARE_METATYPE(Keybind)

namespace {

// The sample record most tests start from. The booleans and carbonFlags state the same modifiers
// twice and must agree: command is 256 and option 2048, hence the 2304 in the expected JSON.
Keybind commandOptionK()
{
    Keybind k;
    k.command = true;
    k.option = true;
    k.carbonFlags = Keybind::cmdKey | Keybind::optionKey;
    k.characters = QStringLiteral("k");
    k.keyCode = 45;
    return k;
}

} // namespace

// Follows a shortcut record through its forms: the two texts made from it, its JSON, the bytes the
// notepad stores under the "keybinding" key, and the combination the hot key backends register.
// Tests ending in _data fill the rows for the test of the same name. The store tests each build a
// TempStore of their own, so none depends on what another saved.
class tst_GlobalKeybindPreferences : public QObject
{
    Q_OBJECT

private slots:
    void description_data();
    void description();
    void displayName_data();
    void displayName();
    void codingKeys();
    void encodesCompactInDeclarationOrder();
    void roundTrip_data();
    void roundTrip();
    void decodeAccepts_data();
    void decodeAccepts();
    void decodeFailures_data();
    void decodeFailures();
    void saveAndLoadConsoleLines();
    void loadFromEmptyStorePrintsOnce();
    void undecodableStoredBytesStayAndPrintTwoLines();
    void encodingFailureStoresNothing();
    void recordsOfTheEarlierBuild_data();
    void recordsOfTheEarlierBuild();
};

void tst_GlobalKeybindPreferences::description_data()
{
    QTest::addColumn<Keybind>("record");
    QTest::addColumn<QString>("text");

    Keybind cmdShiftK;
    cmdShiftK.command = cmdShiftK.shift = true;
    cmdShiftK.characters = QStringLiteral("k");
    QTest::newRow("command shift k") << cmdShiftK << QStringLiteral("⌘⇧K");

    Keybind all;
    // Every modifier at once fixes the order of the symbols: function, control, option, command,
    // shift, caps lock. It is neither the order of the JSON members nor that of displayName.
    all.function = all.control = all.command = all.shift = all.option = all.capsLock = true;
    all.characters = QStringLiteral("a");
    QTest::newRow("all six") << all << QStringLiteral("Fn⌃⌥⌘⇧⇪A");

    QTest::newRow("nothing") << Keybind() << QString();

    Keybind modifiersOnly;
    modifiersOnly.control = true;
    QTest::newRow("ends with a symbol") << modifiersOnly << QStringLiteral("⌃");

    // One character becomes two, so upper-casing can't be done character by character in place.
    Keybind sharpS;
    sharpS.characters = QStringLiteral("ß");
    QTest::newRow("full upper-case mapping") << sharpS << QStringLiteral("SS");

    Keybind dotlessI;
    dotlessI.characters = QStringLiteral("i");
    QTest::newRow("locale-free i") << dotlessI << QStringLiteral("I");
}

void tst_GlobalKeybindPreferences::displayName_data()
{
    // The four booleans stand in the order the names are shown, so a row reads left to right:
    // true, true, false, false and "k" give Ctrl+Alt+K.
    QTest::addColumn<bool>("command");
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("shown");
    // Command is Ctrl, Option Alt, Control Super; in the order Ctrl, Alt, Shift, Super.
    QTest::newRow("Ctrl+Alt+K") << true << true << false << false << "k"
                                << "Ctrl+Alt+K";
    QTest::newRow("Ctrl+Shift+J") << true << false << true << false << "j"
                                  << "Ctrl+Shift+J";
    QTest::newRow("all four") << true << true << true << true << "a"
                              << "Ctrl+Alt+Shift+Super+A";
    // Named keys keep their spelling. Upper-casing the whole text, as is right for "k", would show
    // SPACE here and PGUP further down.
    QTest::newRow("Super+Space") << false << false << false << true << "Space"
                                 << "Super+Space";
    QTest::newRow("Ctrl+Shift+F5") << true << false << true << false << "F5"
                                   << "Ctrl+Shift+F5";
    QTest::newRow("F12 alone") << false << false << false << false << "F12"
                               << "F12";
    QTest::newRow("Alt+Esc") << false << true << false << false << "Esc"
                             << "Alt+Esc";
    QTest::newRow("Ctrl+7") << true << false << false << false << "7"
                            << "Ctrl+7";
    QTest::newRow("Ctrl+Alt+/") << true << true << false << false << "/"
                                << "Ctrl+Alt+/";
    QTest::newRow("Super+PgUp") << false << false << false << true << "PgUp"
                                << "Super+PgUp";
    // Upper-casing has to reach beyond ASCII for a single letter.
    QTest::newRow("Ctrl+Alt+ä") << true << true << false << false << "ä"
                                << "Ctrl+Alt+Ä";
    QTest::newRow("Shift+Ins") << false << false << true << false << "Ins"
                               << "Shift+Ins";
}

// Checks both texts of one record, which differ for named keys: with "PgUp" displayName ends in
// PgUp while description ends in PGUP.
void tst_GlobalKeybindPreferences::displayName()
{
    QFETCH(bool, command);
    QFETCH(bool, option);
    QFETCH(bool, shift);
    QFETCH(bool, control);
    QFETCH(QString, characters);
    QFETCH(QString, shown);
    // Only the booleans and the characters are set. carbonFlags stays as constructed in each row,
    // so the modifier names have to come from the booleans.
    Keybind record;
    record.command = command;
    record.option = option;
    record.shift = shift;
    record.control = control;
    record.characters = characters;
    QCOMPARE(record.displayName(), shown);
    // The text form stays as it was.
    QVERIFY(record.description().endsWith(characters.toUpper()));
}

void tst_GlobalKeybindPreferences::description()
{
    QFETCH(Keybind, record);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::Turkish)); // must not turn i into İ
    QCOMPARE(record.description(), text);
    // The default locale is global to the process, so it is put back for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

// Member names match exactly, case included, and a number isn't taken as an index into the keys.
// An unknown name gives no key rather than some default.
void tst_GlobalKeybindPreferences::codingKeys()
{
    QCOMPARE(Keybind::codingKey(u"capsLock"), Keybind::CodingKeys::capsLock);
    QCOMPARE(Keybind::codingKey(u"capslock"), std::nullopt);
    QCOMPARE(Keybind::codingKey(u"0"), std::nullopt);
    QCOMPARE(Keybind::codingKeyName(Keybind::CodingKeys::keyCode), QStringLiteral("keyCode"));
}

// Compares bytes, not parsed values, so the order of members and the lack of spaces are part of
// what is kept. A QJsonObject would sort the members by name and fail here.
void tst_GlobalKeybindPreferences::encodesCompactInDeclarationOrder()
{
    QCOMPARE(commandOptionK().toJson(),
             QByteArray(R"({"function":false,"control":false,"command":true,"shift":false,)"
                        R"("option":true,"capsLock":false,"carbonFlags":2304,"characters":"k",)"
                        R"("keyCode":45})"));
    // A record without characters leaves the member out altogether instead of writing null, though
    // decoding accepts both.
    Keybind noChars = commandOptionK();
    noChars.characters.reset();
    QVERIFY(!noChars.toJson()->contains("characters"));
}

void tst_GlobalKeybindPreferences::roundTrip_data()
{
    QTest::addColumn<Keybind>("record");
    QTest::newRow("command option k") << commandOptionK();
    Keybind noChars = commandOptionK();
    noChars.characters.reset();
    QTest::newRow("without characters") << noChars;
    // 4294967295 is the largest value 32 bits hold, and 0 is a valid key code. The text mixes
    // characters JSON must escape with an accented letter and one outside the basic plane, which
    // takes two UTF-16 units.
    Keybind extremes;
    extremes.carbonFlags = 4294967295u;
    extremes.keyCode = 0;
    extremes.characters = QStringLiteral("\"\\/\n\t\u00e9\U0001F600");
    QTest::newRow("extremes and escapes") << extremes;
}

// Compares whole records, so an unset characters field has to come back unset. The optional is
// checked before it is dereferenced.
void tst_GlobalKeybindPreferences::roundTrip()
{
    QFETCH(Keybind, record);
    const auto json = record.toJson();
    QVERIFY(json);
    QCOMPARE(Keybind::fromJson(*json), record);
}

void tst_GlobalKeybindPreferences::decodeAccepts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasCharacters");
    // The members without braces and without characters, so that each row can add its own ending
    // and close the object.
    const QByteArray base = R"("function":false,"control":false,"command":true,"shift":false,)"
                            R"("option":true,"capsLock":false,"carbonFlags":2304,"keyCode":45)";
    // A missing member and an explicit null mean the same: the record has no characters. No other
    // member may be left out, as the failure rows show for keyCode and shift.
    QTest::newRow("characters missing") << "{" + base + "}" << false;
    QTest::newRow("characters null") << "{" + base + R"(,"characters":null})" << false;
    // Unknown members are skipped whatever their type, here an array, and what follows them is
    // still read.
    QTest::newRow("unknown member") << "{" + base + R"(,"extra":[1,2],"characters":"k"})" << true;
    QTest::newRow("other order, spaces")
        << QByteArray(R"( { "keyCode" : 45 , "carbonFlags":2304, "capsLock":false,"option":true,)"
                      R"("shift":false,"command":true,"control":false,"function":false } )")
        << false;
}

// The expected numbers are the same for each row because all describe one record; only the
// presence of characters varies.
void tst_GlobalKeybindPreferences::decodeAccepts()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasCharacters);
    const auto record = Keybind::fromJson(json);
    QVERIFY(record);
    QCOMPARE(record->keyCode, 45u);
    QCOMPARE(record->carbonFlags, 2304u);
    QVERIFY(record->command && record->option && !record->shift);
    QCOMPARE(record->characters.has_value(), hasCharacters);
}

// The first rows each spoil one member of a valid record, so a rejection can only be due to that
// member. The later ones spoil the document as a whole.
void tst_GlobalKeybindPreferences::decodeFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    const QByteArray good = *commandOptionK().toJson();
    // Works on a copy, so each row starts from the intact bytes. A search text that isn't found
    // changes nothing, and the row then fails the test because the record still decodes.
    auto replace = [&](const char *from, const char *to) {
        return QByteArray(good).replace(from, to);
    };
    // The comma is removed along with the member, which keeps the text valid JSON and leaves the
    // missing member as the sole reason to fail.
    QTest::newRow("keyCode missing") << replace(",\"keyCode\":45", "");
    QTest::newRow("shift missing") << replace("\"shift\":false,", "");
    QTest::newRow("string for a number") << replace("\"keyCode\":45", "\"keyCode\":\"45\"");
    // Numbers don't pass for booleans, neither 1 nor 0, so a loose conversion would be caught in
    // both directions.
    QTest::newRow("1 for a boolean") << replace("\"command\":true", "\"command\":1");
    QTest::newRow("0 for a boolean") << replace("\"shift\":false", "\"shift\":0");
    QTest::newRow("not whole") << replace("\"keyCode\":45", "\"keyCode\":45.5");
    QTest::newRow("negative") << replace("\"keyCode\":45", "\"keyCode\":-1");
    // 4294967296 is one more than 32 bits hold; cutting it down would silently read as 0.
    QTest::newRow("above 32 bits") << replace("\"carbonFlags\":2304", "\"carbonFlags\":4294967296");
    QTest::newRow("null for a number") << replace("\"keyCode\":45", "\"keyCode\":null");
    QTest::newRow("number for characters") << replace("\"characters\":\"k\"", "\"characters\":7");
    QTest::newRow("array top level") << QByteArray("[") + good + "]";
    QTest::newRow("string top level") << QByteArray("\"text\"");
    QTest::newRow("not JSON") << QByteArray("keybinding");
    // Lacks just the closing brace, so every member has been read by the time the error shows.
    QTest::newRow("truncated") << good.left(good.size() - 1);
    QTest::newRow("empty") << QByteArray();
}

// A failure has two parts: no record at all, not a partly filled one, and a message in the
// caller's string.
void tst_GlobalKeybindPreferences::decodeFailures()
{
    QFETCH(QByteArray, json);
    QString error;
    QCOMPARE(Keybind::fromJson(json, &error), std::nullopt);
    QVERIFY(!error.isEmpty());
}

// The capture gathers output from its start to the end of the test, so comparing the same single
// line again proves the loads were silent.
void tst_GlobalKeybindPreferences::saveAndLoadConsoleLines()
{
    TempStore store;
    StdoutCapture out;
    QVERIFY(store.notepad->saveKeybinding(commandOptionK()));
    QCOMPARE(out.lines(), QStringList{QStringLiteral("keybinding saved")});
    QCOMPARE(store.notepad->loadKeybinding(), commandOptionK());
    // A second notepad on the same defaults has nothing of the first in memory, so it can only get
    // the record from the store.
    Notepad other(*store.defaults);
    QCOMPARE(other.loadKeybinding(), commandOptionK());
    QCOMPARE(out.lines(), QStringList{QStringLiteral("keybinding saved")}); // loads print nothing
}

void tst_GlobalKeybindPreferences::loadFromEmptyStorePrintsOnce()
{
    TempStore store;
    StdoutCapture out;
    QCOMPARE(store.notepad->loadKeybinding(), std::nullopt);
    QCOMPARE(out.lines(), QStringList{QStringLiteral("no keybinding found")});

    // Storing and then removing a good record must end as if there had never been one: the load
    // may not return a remembered value.
    QVERIFY(store.defaults->setData("keybinding", *commandOptionK().toJson()));
    QVERIFY(store.defaults->removeObject("keybinding"));
    QCOMPARE(store.notepad->loadKeybinding(), std::nullopt);
}

// A record that can't be decoded is treated as absent, with one line for the error and one for the
// result. The stored bytes are left alone, so loading never destroys data it doesn't understand.
void tst_GlobalKeybindPreferences::undecodableStoredBytesStayAndPrintTwoLines()
{
    TempStore store;
    // Valid JSON but no valid record, so the failure comes from the record's own rules and not
    // from the JSON parser.
    const QByteArray bad = R"({"keyCode":"x"})";
    QVERIFY(store.defaults->setData("keybinding", bad));
    StdoutCapture out;
    QCOMPARE(store.notepad->loadKeybinding(), std::nullopt);
    QCOMPARE(out.lines(), (QStringList{QStringLiteral("error decoding keybinding"),
                                       QStringLiteral("no keybinding found")}));
    QCOMPARE(store.defaults->dataForKey("keybinding"), bad);

    // Text instead of data under the key reads as nothing stored.
    QVERIFY(store.defaults->setString("keybinding", QStringLiteral("{}")));
    QCOMPARE(store.notepad->loadKeybinding(), std::nullopt);
}

void tst_GlobalKeybindPreferences::encodingFailureStoresNothing()
{
    TempStore store;
    // A good record is stored first so that the end of the test can tell a save that left it in
    // place from one that overwrote or removed it.
    QVERIFY(store.notepad->saveKeybinding(commandOptionK()));
    Keybind broken = commandOptionK();
    // Half a pair has no UTF-8 form, so the record can't be written as JSON.
    broken.characters = QString(QChar(0xD83D)); // half of a surrogate pair
    // Starts after the first save, whose "keybinding saved" would otherwise be the first of the
    // lines counted below.
    StdoutCapture out;
    QVERIFY(!store.notepad->saveKeybinding(broken));
    const QStringList lines = out.lines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(QStringLiteral("Unexpected error: ")));
    QVERIFY(lines[0].endsWith(u'.'));
    QCOMPARE(lines[1], QStringLiteral("error saving keybinding"));
    QCOMPARE(store.notepad->loadKeybinding(), commandOptionK());
}

// Each press, the bytes the build before the shortcut type wrote for it
// (recorded from that build), and what those bytes register on each backend.
void tst_GlobalKeybindPreferences::recordsOfTheEarlierBuild_data()
{
    // The first four columns are the key press as Qt delivers it, the rest what must come out of
    // it: the stored bytes, the portal's trigger, the X11 modifier mask and the text shown.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<quint32>("nativeModifiers");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("xModifiers"); // with Alt on Mod1 and Super on Mod4
    QTest::addColumn<QString>("shown");
    const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier,
              meta = Qt::MetaModifier;
    // The function member is false in every row and comes first, so it is written once here. The
    // two parts split the rest into modifiers and values.
    auto json = [](const char *flags, const char *rest) {
        return QByteArray(R"({"function":false,)") + flags + rest;
    };
    QTest::newRow("Ctrl+Alt+K")
        << int(Qt::Key_K) << (ctrl | alt) << 45u << 0x0cu
        << json(R"("control":false,"command":true,"shift":false,"option":true,"capsLock":false,)",
                R"("carbonFlags":2304,"characters":"k","keyCode":45})")
        << "CTRL+ALT+k" << 0x0c << "Ctrl+Alt+K";
    // 768 is 256 for command plus 512 for shift.
    QTest::newRow("Ctrl+Shift+F5")
        << int(Qt::Key_F5) << (ctrl | shift) << 71u << 0x05u
        << json(R"("control":false,"command":true,"shift":true,"option":false,"capsLock":false,)",
                R"("carbonFlags":768,"characters":"F5","keyCode":71})")
        << "CTRL+SHIFT+F5" << 0x05 << "Ctrl+Shift+F5";
    QTest::newRow("Super+Space")
        << int(Qt::Key_Space) << meta << 65u << 0x40u
        << json(R"("control":true,"command":false,"shift":false,"option":false,"capsLock":false,)",
                R"("carbonFlags":4096,"characters":"Space","keyCode":65})")
        << "LOGO+space" << 0x40 << "Super+Space";
    // Caps Lock reaches the record through the native modifiers alone, as Qt's are 0 here. It is
    // stored as capsLock but adds nothing to carbonFlags, the trigger, the X11 mask or the shown
    // text.
    QTest::newRow("k with Caps Lock on")
        << int(Qt::Key_K) << 0 << 45u << 0x02u
        << json(R"("control":false,"command":false,"shift":false,"option":false,"capsLock":true,)",
                R"("carbonFlags":0,"characters":"k","keyCode":45})")
        << "k" << 0 << "K";
    // All flags add up: 256 + 512 + 2048 + 4096 = 6912. The X11 mask is likewise Shift 0x01,
    // Control 0x04, Alt 0x08 and Super 0x40, together 0x4d.
    QTest::newRow("all four")
        << int(Qt::Key_J) << (ctrl | alt | shift | meta) << 44u << 0x4du
        << json(R"("control":true,"command":true,"shift":true,"option":true,"capsLock":false,)",
                R"("carbonFlags":6912,"characters":"j","keyCode":44})")
        << "CTRL+ALT+SHIFT+LOGO+j" << 0x4d << "Ctrl+Alt+Shift+Super+J";
    QTest::newRow("Alt+Esc")
        << int(Qt::Key_Escape) << alt << 9u << 0x08u
        << json(R"("control":false,"command":false,"shift":false,"option":true,"capsLock":false,)",
                R"("carbonFlags":2048,"characters":"Esc","keyCode":9})")
        << "ALT+Escape" << 0x08 << "Alt+Esc";
    QTest::newRow("Ctrl+Alt+ä")
        << int(Qt::Key_Adiaeresis) << (ctrl | alt) << 48u << 0x0cu
        << json(R"("control":false,"command":true,"shift":false,"option":true,"capsLock":false,)",
                "\"carbonFlags\":2304,\"characters\":\"\xc3\xa4\",\"keyCode\":48}")
        << QStringLiteral("CTRL+ALT+U00E4") << 0x0c << QStringLiteral("Ctrl+Alt+Ä");
    // The portal's trigger uses the X11 key name, Prior, while the record and the shown text say
    // PgUp.
    QTest::newRow("Super+PgUp")
        << int(Qt::Key_PageUp) << meta << 112u << 0x40u
        << json(R"("control":true,"command":false,"shift":false,"option":false,"capsLock":false,)",
                R"("carbonFlags":4096,"characters":"PgUp","keyCode":112})")
        << "LOGO+Prior" << 0x40 << "Super+PgUp";
}

// Goes two ways from one row, from the press and from the stored bytes, and requires them to meet
// in the same combination. The event carries no text and a native virtual key of 0, so the
// characters have to be worked out from the other values.
void tst_GlobalKeybindPreferences::recordsOfTheEarlierBuild()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(quint32, scanCode);
    QFETCH(quint32, nativeModifiers);
    QFETCH(QByteArray, json);
    QFETCH(QString, trigger);
    QFETCH(int, xModifiers);
    QFETCH(QString, shown);
    // A press records the same bytes as before.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, 0,
                          nativeModifiers);
    // A failed encoding becomes a plain mismatch through value_or, rather than the dereference of
    // an empty optional.
    QCOMPARE(ShortcutRecorder::record(event).toJson().value_or(QByteArray()), json);
    // Stored bytes read back to the same bytes and register what the press makes.
    const auto record = GlobalKeybindPreferences::fromJson(json);
    QVERIFY(record);
    QCOMPARE(record->toJson().value_or(QByteArray()), json);
    // What the backends get is derived from the record, so a shortcut loaded at start registers
    // the same keys as one just pressed. The scan code passes through unchanged as the native key
    // code.
    const KeyCombination combination = record->keyCombination();
    QVERIFY(combination == ShortcutRecorder::combination(event));
    QCOMPARE(combination.nativeKeyCode, scanCode);
    QCOMPARE(PortalHotKeyCenter::trigger(combination), trigger);
    // The masks for Alt and Super are arguments because X11 lets them sit on different modifiers;
    // Shift and Control have fixed bits.
    QCOMPARE(int(X11HotKeyCenter::xModifiers(combination.modifiers, 0x08, 0x40)), xModifiers);
    QCOMPARE(combination.displayName(), shown);
    QCOMPARE(record->displayName(), shown);
}

// Key events are built by hand and no window is made, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_GlobalKeybindPreferences)
#include "tst_GlobalKeybindPreferences.moc"
