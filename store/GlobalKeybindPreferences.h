// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A recorded global shortcut. Only keyCode and carbonFlags are registered;
// the six flags and characters serve the text form alone.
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

    // Carbon modifier mask bits.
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

    // The text form: "Fn⌃⌥⌘⇧⇪" (those set) then the upper-cased characters.
    QString description() const;
    // As this desktop writes a combination, for the screen: "Ctrl+Alt+K"
    // (Ctrl, Alt, Shift, Super, then the key), what QKeySequence's NativeText gives.
    QString displayName() const;

    // Compact JSON, members in declaration order, "characters" only when present.
    // Fails (with a description) when the characters are not valid Unicode.
    [[nodiscard]] std::optional<QByteArray> toJson(QString *error = nullptr) const;
    // Strict: every member but "characters" must be there with its JSON type.
    [[nodiscard]] static std::optional<GlobalKeybindPreferences> fromJson(const QByteArray &json,
                                                                          QString *error = nullptr);
};
