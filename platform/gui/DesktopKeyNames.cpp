// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/DesktopKeyNames.h"

#include <QHash>
#include <QKeySequence>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>

#include <xkbcommon/xkbcommon.h>

namespace {

// Turns a Qt key and modifiers into the text GNOME or sway uses for a shortcut. Both writers take
// the key's name from keysymName and put the modifiers before it in the desktop's own spelling; a
// key without a name makes the whole result empty. keyOfRecordedName goes the other way, from a
// key name to a Qt key. canonicalGnomeAccelerator takes accelerators already written and reduces
// them to a form for comparing, not for storing. No state is kept beyond constant tables.
constexpr std::uint32_t kUnicodeKeysyms = 0x01000000;

// The dead keys (German ^ and ´, French ^ and ¨) in Qt's order from
// Key_Dead_Grave, which is X's: xkb names them dead_grave and on.
constexpr std::array<const char *, 19> kDeadKeys = {
    "grave",     "acute",       "circumflex",   "tilde",
    "macron",    "breve",       "abovedot",     "diaeresis",
    "abovering", "doubleacute", "caron",        "cedilla",
    "ogonek",    "iota",        "voiced_sound", "semivoiced_sound",
    "belowdot",  "hook",        "horn"};

// xkbcommon's name of the keysym X has for character before Unicode
// keysyms came (Cyrillic_el, ecaron); empty where it has none.
QString legacyKeysymName(char32_t character)
{
    const xkb_keysym_t keysym = xkb_utf32_to_keysym(std::uint32_t(character));
    // A character without a keysym of its own comes back as its code point with the Unicode bit
    // set, which the caller writes in the U form itself.
    if (keysym == XKB_KEY_NoSymbol || keysym == (kUnicodeKeysyms | character))
        return {};
    std::array<char, 64> name{};
    const int length = xkb_keysym_get_name(keysym, name.data(), name.size());
    // xkb reports the length the full name needs even when the buffer cut it short, so 64 or more
    // means a truncated name; a negative length means an invalid keysym.
    if (length <= 0 || std::size_t(length) >= name.size())
        return {};
    return QString::fromLatin1(name.data(), length);
}

} // namespace

namespace DesktopKeyNames {

// Tries the fixed names first and the general character rule last. The order matters: a comma is a
// printable character too, and without the table it would come out as U002C instead of comma.
QString keysymName(int key)
{
    // Qt's codes for these keys are the ASCII characters, letters as capitals: Key_K is 0x4B, "K",
    // and gives "k".
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key)).toLower();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Keys whose xkb name can't be worked out from their Qt code. Return is the main key and Enter
    // the keypad's, hence KP_Enter.
    static const QHash<int, QString> named = {
        {Qt::Key_Space, QStringLiteral("space")},
        {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Tab, QStringLiteral("Tab")},
        {Qt::Key_Backspace, QStringLiteral("BackSpace")},
        {Qt::Key_Return, QStringLiteral("Return")},
        {Qt::Key_Enter, QStringLiteral("KP_Enter")},
        {Qt::Key_Insert, QStringLiteral("Insert")},
        {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_Pause, QStringLiteral("Pause")},
        {Qt::Key_Print, QStringLiteral("Print")},
        {Qt::Key_Home, QStringLiteral("Home")},
        {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_Left, QStringLiteral("Left")},
        {Qt::Key_Up, QStringLiteral("Up")},
        {Qt::Key_Right, QStringLiteral("Right")},
        {Qt::Key_Down, QStringLiteral("Down")},
        {Qt::Key_PageUp, QStringLiteral("Page_Up")},
        {Qt::Key_PageDown, QStringLiteral("Page_Down")},
        {Qt::Key_Menu, QStringLiteral("Menu")},
        {Qt::Key_Comma, QStringLiteral("comma")},
        {Qt::Key_Period, QStringLiteral("period")},
        {Qt::Key_Slash, QStringLiteral("slash")},
        {Qt::Key_Backslash, QStringLiteral("backslash")},
        {Qt::Key_Semicolon, QStringLiteral("semicolon")},
        {Qt::Key_Apostrophe, QStringLiteral("apostrophe")},
        {Qt::Key_QuoteLeft, QStringLiteral("grave")},
        {Qt::Key_Minus, QStringLiteral("minus")},
        {Qt::Key_Equal, QStringLiteral("equal")},
        {Qt::Key_Plus, QStringLiteral("plus")},
        {Qt::Key_BracketLeft, QStringLiteral("bracketleft")},
        {Qt::Key_BracketRight, QStringLiteral("bracketright")},
        {Qt::Key_VolumeUp, QStringLiteral("XF86AudioRaiseVolume")},
        {Qt::Key_VolumeDown, QStringLiteral("XF86AudioLowerVolume")},
        {Qt::Key_VolumeMute, QStringLiteral("XF86AudioMute")},
        {Qt::Key_MediaPlay, QStringLiteral("XF86AudioPlay")},
        {Qt::Key_MediaStop, QStringLiteral("XF86AudioStop")},
        {Qt::Key_MediaNext, QStringLiteral("XF86AudioNext")},
        {Qt::Key_MediaPrevious, QStringLiteral("XF86AudioPrev")},
        {Qt::Key_Calculator, QStringLiteral("XF86Calculator")},
    };
    if (const auto found = named.constFind(key); found != named.constEnd())
        return *found;
    // The offset from Key_Dead_Grave indexes the table: Key_Dead_Circumflex is 2 further on and
    // gives dead_circumflex. This holds only while kDeadKeys stays in Qt's order.
    if (key >= Qt::Key_Dead_Grave && key < Qt::Key_Dead_Grave + int(kDeadKeys.size()))
        return QStringLiteral("dead_") + QLatin1String(kDeadKeys[size_t(key - Qt::Key_Dead_Grave)]);
    // Any other character, lower case as typed: the keysym layouts put on
    // the key where X has one of its own for it (Cyrillic_el for л: a
    // binding of U043B, the Unicode keysym, never matches that key), else
    // xkb's name for the Unicode keysym (U00E4 is adiaeresis itself).
    if (key > Qt::Key_Space && key < Qt::Key_Escape && QChar::isPrint(char32_t(key))) {
        // Л (0x41B) becomes л (0x43B), which has the older name Cyrillic_el. Below 0x100 the older
        // keysyms equal the code points, so the lookup is skipped there.
        const char32_t lower = QChar::toLower(char32_t(key));
        if (lower >= 0x100) {
            if (const QString legacy = legacyKeysymName(lower); !legacy.isEmpty())
                return legacy;
        }
        // At least four hex digits, padded with zeros: 0xE4 gives "U00e4", and toUpper makes it
        // "U00E4".
        return QStringLiteral("U%1").arg(uint(lower), 4, 16, QLatin1Char('0')).toUpper();
    }
    return {};
}

// Dead keys are looked up in the table keysymName writes them from, so both directions agree;
// other names go through Qt's portable key text.
int keyOfRecordedName(const QString &name)
{
    if (name.startsWith(u"dead_")) {
        for (size_t i = 0; i < kDeadKeys.size(); ++i) {
            if (QStringView(name).mid(5) == QLatin1String(kDeadKeys[i]))
                return Qt::Key_Dead_Grave + int(i);
        }
        // An unknown dead key ends here and is not handed to QKeySequence as ordinary key text.
        return 0;
    }
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    // Only the first combination of the sequence counts, and key() leaves out its modifiers.
    return sequence.isEmpty() ? 0 : int(sequence[0].key());
}

namespace {

// What a desktop calls each modifier held, in the order Ctrl, Alt, Shift, Super.
QStringList modifierNames(Qt::KeyboardModifiers modifiers, const std::array<const char *, 4> &names)
{
    QStringList held;
    // Runs parallel to names: entry i here is spelled names[i], so both callers must list theirs
    // as Ctrl, Alt, Shift, Super. Other modifier bits, such as the keypad's, are dropped.
    const Qt::KeyboardModifier order[] = {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier,
                                          Qt::MetaModifier};
    for (size_t i = 0; i < names.size(); ++i) {
        if (modifiers & order[i])
            held << QLatin1String(names[i]);
    }
    return held;
}

} // namespace

QString gnomeAccelerator(Qt::KeyboardModifiers modifiers, int key)
{
    const QString name = keysymName(key);
    // Without this a nameless key would leave modifiers alone, such as "<Control><Alt>".
    if (name.isEmpty())
        return {};
    return modifierNames(modifiers, {"<Control>", "<Alt>", "<Shift>", "<Super>"}).join(QString()) +
           name;
}

QString swayCombination(Qt::KeyboardModifiers modifiers, int key)
{
    const QString name = keysymName(key);
    if (name.isEmpty())
        return {};
    // The key joins the list as its last item, so a key without modifiers gets no stray plus: F5
    // alone stays "F5".
    return (modifierNames(modifiers, {"Ctrl", "Mod1", "Shift", "Mod4"}) << name).join(u'+');
}

// Strips the modifiers off the front one by one, then puts them back sorted and in one spelling:
// "<Primary><Alt>K" and "<Mod1><Ctrl>k" both become "Alt+Control|k". The bar is there without
// modifiers too: "F5" gives "|f5".
QString canonicalGnomeAccelerator(const QString &accelerator)
{
    // GTK's spellings of each modifier, as gtk_accelerator_parse takes them.
    static const QHash<QString, QString> modifierNames = {
        {QStringLiteral("primary"), QStringLiteral("Control")},
        {QStringLiteral("control"), QStringLiteral("Control")},
        {QStringLiteral("ctrl"), QStringLiteral("Control")},
        {QStringLiteral("ctl"), QStringLiteral("Control")},
        {QStringLiteral("alt"), QStringLiteral("Alt")},
        {QStringLiteral("mod1"), QStringLiteral("Alt")},
        {QStringLiteral("shift"), QStringLiteral("Shift")},
        {QStringLiteral("shft"), QStringLiteral("Shift")},
        {QStringLiteral("super"), QStringLiteral("Super")},
        {QStringLiteral("mod4"), QStringLiteral("Super")},
        {QStringLiteral("meta"), QStringLiteral("Meta")},
        {QStringLiteral("hyper"), QStringLiteral("Hyper")},
        {QStringLiteral("release"), QStringLiteral("Release")},
    };
    static const QRegularExpression modifier(QStringLiteral("^<([A-Za-z0-9_]+)>"));
    QString rest = accelerator.trimmed();
    QStringList modifiers;
    for (auto match = modifier.match(rest); match.hasMatch(); match = modifier.match(rest)) {
        const QString name = match.captured(1).toLower();
        // A modifier missing from the table keeps its own lower case name, so it still tells two
        // accelerators apart.
        modifiers << modifierNames.value(name, name);
        // The pattern is anchored, so the part just read has to go before the next modifier can
        // match.
        rest = rest.mid(match.capturedLength());
    }
    // Checked after the modifiers are gone, so modifiers without a key count as no accelerator as
    // well.
    if (rest.isEmpty() || rest == u"disabled")
        return {};
    modifiers.sort();
    // Two spellings of one modifier count once: "<Ctrl><Primary>k" gives "Control|k".
    modifiers.removeDuplicates();
    // Keysym names differ in case only between a letter's two cases, which
    // GNOME binds alike.
    return modifiers.join(u'+') + u'|' + rest.toLower();
}

} // namespace DesktopKeyNames
