// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ShortcutRecorder.h"

#include "platform/gui/DesktopKeyNames.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace ShortcutRecorder {

namespace {
// Reads everything from the key event and keeps no state between calls. A record is built in
// layers: charactersIgnoringModifiers names the key, combination adds modifiers and scan code, and
// record adds the Caps Lock state. These masks are X11 modifier bits, tested against
// nativeModifiers().
constexpr quint32 kXLockMask = 0x02;
constexpr quint32 kXMod3Mask = 0x20;
constexpr quint32 kXMod5Mask = 0x80;
} // namespace

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch: return true;
    default: return false;
    }
}

bool wouldTakeTyping(const QKeyEvent &event)
{
    // Shift is left out on purpose: Shift+A still types, while Ctrl+A does not.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event.key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace: return true;
    default:
        // Qt's keys below Escape are the printable ones, Space included.
        return (key > 0 && key < Qt::Key_Escape) || (key == 0 && !event.text().isEmpty());
    }
}

// Two sources are needed, Qt's flag and the raw X bits. Raw 0x80 without Meta gives true; the same
// bit with Meta counts as Super and gives false.
bool holdsModifierNotRecorded(const QKeyEvent &event)
{
    if (event.modifiers() & Qt::GroupSwitchModifier)
        return true;
    // Super may sit on Mod5 too, and then Qt says Meta.
    return !(event.modifiers() & Qt::MetaModifier) &&
           (event.nativeModifiers() & (kXMod3Mask | kXMod5Mask)) != 0;
}

QString charactersIgnoringModifiers(const QKeyEvent &event)
{
    const int key = event.key();
    if (key == Qt::Key_Space)
        return QStringLiteral("Space");
    // Qt gives a letter its capital's code with or without Shift: 0x41 becomes "a", and Shift
    // stays among the modifiers.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key)).toLower();
    // Here the key code is the Unicode code point, so 0xC4 becomes "ä". Going through UCS-4 also
    // covers code points too large for one QChar.
    if (key > Qt::Key_Space && key < Qt::Key_Escape && QChar::isPrint(char32_t(key)))
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&key), 1).toLower();
    if (key == 0 || key == Qt::Key_unknown)
        return event.text();
    // Qt has no names for dead keys (German ^, French ¨): xkb's, or none.
    if (key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay)
        return DesktopKeyNames::keysymName(key);
    // Portable text is not translated, so the name stays the same in every interface language.
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

KeyCombination combination(const QKeyEvent &event)
{
    // Other flags, such as the keypad's, are dropped.
    constexpr Qt::KeyboardModifiers taken =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    return KeyCombination{event.modifiers() & taken, charactersIgnoringModifiers(event),
                          event.nativeScanCode()};
}

GlobalKeybindPreferences record(const QKeyEvent &event)
{
    // Qt has no keyboard modifier for Caps Lock, hence the native bit.
    return GlobalKeybindPreferences::recorded(combination(event),
                                              event.nativeModifiers() & kXLockMask);
}

} // namespace ShortcutRecorder
