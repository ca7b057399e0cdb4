// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/KeyCombination.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A recorded global shortcut as it is stored: the one place that knows its
// modifier flags and mask (Ctrl is Command, Alt Option, Super Control). Only
// keyCode, carbonFlags and the characters (as the key's name) are registered;
// the six flags serve the text forms alone.
struct GlobalKeybindPreferences
{
    enum class CodingKeys {
        function,
        control,
        command,
        shift,
        option,
        capsLock,
        carbonFlags,
        characters,
        keyCode
    };

    // Bits of carbonFlags.
    static constexpr quint32 cmdKey = 0x0100;
    static constexpr quint32 shiftKey = 0x0200;
    static constexpr quint32 optionKey = 0x0800;
    static constexpr quint32 controlKey = 0x1000;

    bool function = false;
    bool control = false;
    bool command = false;
    bool shift = false;
    bool option = false;
    bool capsLock = false;
    quint32 carbonFlags = 0;
    std::optional<QString> characters;
    quint32 keyCode = 0;

    bool operator==(const GlobalKeybindPreferences &) const = default;

    static QString codingKeyName(CodingKeys key);
    // Exact, case-sensitive; anything else matches no key.
    static std::optional<CodingKeys> codingKey(QStringView name);

    // The record of a recorded combination; capsLock says whether Caps Lock was on.
    static GlobalKeybindPreferences recorded(const KeyCombination &combination, bool capsLock);
    // What is registered: keyCode, carbonFlags and the characters.
    KeyCombination keyCombination() const;

    // The text form: "Fn⌃⌥⌘⇧⇪" (those set) then the upper-cased characters.
    QString description() const;
    // For the screen, from the six flags: "Ctrl+Alt+K" (KeyCombination::displayName).
    QString displayName() const;

    // Compact JSON, members in declaration order, "characters" only when present.
    // Fails (with a description) when the characters are not valid Unicode.
    [[nodiscard]] std::optional<QByteArray> toJson(QString *error = nullptr) const;
    // Strict: every member but "characters" must be there with its JSON type.
    [[nodiscard]] static std::optional<GlobalKeybindPreferences> fromJson(const QByteArray &json,
                                                                          QString *error = nullptr);
};
