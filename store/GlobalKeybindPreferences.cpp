// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/GlobalKeybindPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>

namespace {

// The order has to match CodingKeys, because both lookups below go between a name and its
// enumerator by position alone: "carbonFlags" stands at index 6, the value of
// CodingKeys::carbonFlags. toJson() and fromJson() spell the names out themselves, so a changed
// name has to change there too.
constexpr std::array<const char *, 9> kNames = {"function",    "control",    "command",
                                                "shift",       "option",     "capsLock",
                                                "carbonFlags", "characters", "keyCode"};

void setError(QString *error, const QString &text)
{
    // error is optional for callers, so null means the reason is dropped and only the empty result
    // tells of the failure.
    if (error)
        *error = text;
}

QByteArray jsonString(const QString &text)
{
    // Let Qt do the escaping, then drop the array brackets around it.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Compact output has no space or newline around the brackets, so one byte goes at each end:
    // ["K"] is 5 bytes, and the 3 from index 1 are "K" with its quotes. The indented form would
    // break this.
    return array.mid(1, array.size() - 2);
}

} // namespace

QString GlobalKeybindPreferences::codingKeyName(CodingKeys key)
{
    return QString::fromLatin1(kNames[static_cast<size_t>(key)]);
}

std::optional<GlobalKeybindPreferences::CodingKeys>
GlobalKeybindPreferences::codingKey(QStringView name)
{
    // The index that matches is itself the enumerator: "shift" is found at 3, which is
    // CodingKeys::shift.
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (name == QLatin1StringView(kNames[i]))
            return static_cast<CodingKeys>(i);
    }
    return std::nullopt;
}

QString GlobalKeybindPreferences::description() const
{
    // The order of the signs here is its own, neither that of the members nor that of the JSON.
    // Control and shift with "k" give ⌃⇧K.
    QString text;
    if (function)
        text += QStringLiteral("Fn");
    if (control)
        text += QChar(0x2303);
    if (option)
        text += QChar(0x2325);
    if (command)
        text += QChar(0x2318);
    if (shift)
        text += QChar(0x21E7);
    if (capsLock)
        text += QChar(0x21EA);
    // The result can be longer than what was stored: "ß" becomes "SS".
    if (characters)
        text += characters->toUpper(); // QString::toUpper is locale-free, full mapping
    return text;
}

GlobalKeybindPreferences GlobalKeybindPreferences::recorded(const KeyCombination &combination,
                                                            bool capsLock)
{
    const Qt::KeyboardModifiers modifiers = combination.modifiers;
    GlobalKeybindPreferences record;
    record.function = false; // no Fn modifier reaches programs here
    record.command = modifiers & Qt::ControlModifier;
    record.control = modifiers & Qt::MetaModifier;
    record.option = modifiers & Qt::AltModifier;
    record.shift = modifiers & Qt::ShiftModifier;
    record.capsLock = capsLock;
    // Built from the flags just set, so the two agree in a fresh record: Ctrl+Shift gives 0x0100 |
    // 0x0200 = 0x0300. Caps Lock has no bit, so keyCombination() does not carry it.
    record.carbonFlags = (record.command ? cmdKey : 0) | (record.shift ? shiftKey : 0) |
                         (record.option ? optionKey : 0) | (record.control ? controlKey : 0);
    // An empty key leaves characters unset, and toJson() then omits the member.
    if (!combination.key.isEmpty())
        record.characters = combination.key;
    record.keyCode = combination.nativeKeyCode;
    return record;
}

KeyCombination GlobalKeybindPreferences::keyCombination() const
{
    // Read from the mask and not from the booleans, which fromJson() does not compare with it:
    // 0x0900 gives Ctrl+Alt whatever command and option say. Bits other than the four are ignored.
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, carbonFlags & cmdKey);
    modifiers.setFlag(Qt::ShiftModifier, carbonFlags & shiftKey);
    modifiers.setFlag(Qt::AltModifier, carbonFlags & optionKey);
    modifiers.setFlag(Qt::MetaModifier, carbonFlags & controlKey);
    return KeyCombination{modifiers, characters.value_or(QString()), keyCode};
}

QString GlobalKeybindPreferences::displayName() const
{
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, command);
    modifiers.setFlag(Qt::ShiftModifier, shift);
    modifiers.setFlag(Qt::AltModifier, option);
    modifiers.setFlag(Qt::MetaModifier, control);
    return KeyCombination{modifiers, characters.value_or(QString()), keyCode}.displayName();
}

std::optional<QByteArray> GlobalKeybindPreferences::toJson(QString *error) const
{
    // Half a surrogate pair has no UTF-8 form, so it is refused before any text is built.
    if (characters && !QStringView(*characters).isValidUtf16()) {
        setError(error, QStringLiteral("The key's characters are not valid Unicode"));
        return std::nullopt;
    }
    auto boolean = [](bool value) {
        return value ? QByteArray("true") : QByteArray("false");
    };
    // Put together by hand to keep the members in declaration order: a QJsonObject sorts them by
    // name and would put capsLock first. Only the characters need escaping.
    QByteArray json;
    json += "{\"function\":" + boolean(function);
    json += ",\"control\":" + boolean(control);
    json += ",\"command\":" + boolean(command);
    json += ",\"shift\":" + boolean(shift);
    json += ",\"option\":" + boolean(option);
    json += ",\"capsLock\":" + boolean(capsLock);
    json += ",\"carbonFlags\":" + QByteArray::number(carbonFlags);
    if (characters)
        json += ",\"characters\":" + jsonString(*characters);
    json += ",\"keyCode\":" + QByteArray::number(keyCode) + '}';
    return json;
}

std::optional<GlobalKeybindPreferences> GlobalKeybindPreferences::fromJson(const QByteArray &json,
                                                                           QString *error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error, QStringLiteral("not JSON: ") + parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        setError(error, QStringLiteral("the top level is not an object"));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    bool ok = true;

    // A missing member reads as undefined, which fails the same test as a wrong type; 1 or "true"
    // does not pass for a boolean.
    auto readBool = [&](const char *name) {
        const QJsonValue value = object.value(QLatin1StringView(name));
        if (!value.isBool()) {
            setError(error, QStringLiteral("\"%1\" is missing or not a boolean").arg(name));
            ok = false;
            return false;
        }
        return value.toBool();
    };
    auto readUInt32 = [&](const char *name) -> quint32 {
        const QJsonValue value = object.value(QLatin1StringView(name));
        const double number = value.toDouble(-1);
        // The range is checked before the cast, since converting a double that does not fit in
        // quint32 is undefined. 4294967295 passes; 4294967296, 1.5 and -1 do not.
        if (!value.isDouble() || std::floor(number) != number || number < 0 ||
            number > 4294967295.0) {
            setError(error, QStringLiteral("\"%1\" is missing or not a whole number from 0 to "
                                           "4294967295")
                                .arg(name));
            ok = false;
            return 0;
        }
        return static_cast<quint32>(number);
    };

    GlobalKeybindPreferences record;
    record.function = readBool("function");
    // Once one member fails, the rest are not read, so error keeps the first failure: with control
    // and shift both missing, it names control.
    record.control = ok ? readBool("control") : false;
    record.command = ok ? readBool("command") : false;
    record.shift = ok ? readBool("shift") : false;
    record.option = ok ? readBool("option") : false;
    record.capsLock = ok ? readBool("capsLock") : false;
    record.carbonFlags = ok ? readUInt32("carbonFlags") : 0;
    record.keyCode = ok ? readUInt32("keyCode") : 0;
    if (!ok)
        return std::nullopt;

    const QJsonValue characters = object.value(QLatin1StringView("characters"));
    // Absent and null both leave characters unset, while an empty string counts as present and is
    // written back by toJson().
    if (characters.isString()) {
        record.characters = characters.toString();
    } else if (!characters.isUndefined() && !characters.isNull()) {
        setError(error, QStringLiteral("\"characters\" is not a string"));
        return std::nullopt;
    }
    return record;
}
