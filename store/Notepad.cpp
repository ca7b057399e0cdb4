#include "store/Notepad.h"

#include "platform/Console.h"
#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "store/NoteExport.h"
#include "store/NoteTexts.h"
#include "store/PreferenceKeys.h"

Notepad::Notepad(UserDefaults &defaults)
    : m_defaults(defaults)
{}

qint64 Notepad::currentNote() const
{
    return m_defaults.integerForKey(Keys::currentNote).value_or(Keys::currentNoteDefault);
}

QString Notepad::font() const
{
    return m_defaults.stringForKey(Keys::font).value_or(QString(Keys::fontDefault));
}

double Notepad::fontSize() const
{
    return m_defaults.doubleForKey(Keys::fontSize).value_or(Keys::fontSizeDefault);
}

qint64 Notepad::popupWidth() const
{
    return m_defaults.integerForKey(Keys::popupWidth).value_or(Keys::popupWidthDefault);
}

qint64 Notepad::popupHeight() const
{
    return m_defaults.integerForKey(Keys::popupHeight).value_or(Keys::popupHeightDefault);
}

bool Notepad::isFixedPopup() const
{
    return boolSetting(Keys::fixedPopup);
}

bool Notepad::isWindowed() const
{
    return boolSetting(Keys::windowed);
}

bool Notepad::hidesMenuButton() const
{
    return boolSetting(Keys::hideMenuButton);
}

bool Notepad::usesFiveNotes() const
{
    return boolSetting(Keys::useFiveNotes);
}

bool Notepad::boolSetting(QAnyStringView key) const
{
    return m_defaults.boolForKey(key).value_or(false);
}

QString Notepad::currentNoteText() const
{
    return noteText(currentNote());
}

QString Notepad::noteText(qint64 note) const
{
    const QString key = NoteTexts::keyForNote(note);
    if (auto stored = m_defaults.stringForKey(key))
        return *stored;
    return NoteTexts::defaultTextForKey(key);
}

bool Notepad::saveCurrentNoteText(const QString &text)
{
    return saveNoteText(currentNote(), text);
}

bool Notepad::saveNoteText(qint64 note, const QString &text)
{
    return m_defaults.setString(NoteTexts::keyForNote(note), text);
}

void Notepad::setUsesFiveNotes(bool on)
{
    if (!m_defaults.setBool(Keys::useFiveNotes, on))
        return;
    if (!on && currentNote() >= 4 && !m_defaults.setInteger(Keys::currentNote, 1))
        qCWarning(lcStore) << "could not fall back to note 1";
}

void Notepad::saveKeybinding(const GlobalKeybindPreferences &value)
{
    QString error;
    const std::optional<QByteArray> json = value.toJson(&error);
    if (!json) {
        Console::writeLine(QStringLiteral("Unexpected error: ") + error + u'.');
        Console::writeLine(QStringLiteral("error saving keybinding"));
        return;
    }
    if (!m_defaults.setData(Keys::keybinding, *json)) {
        // A store that refuses the write is a failure too, not "saved".
        Console::writeLine(QStringLiteral("Unexpected error: the store refused the write."));
        Console::writeLine(QStringLiteral("error saving keybinding"));
        return;
    }
    Console::writeLine(QStringLiteral("keybinding saved"));
}

std::optional<GlobalKeybindPreferences> Notepad::loadKeybinding() const
{
    const std::optional<QByteArray> stored = m_defaults.dataForKey(Keys::keybinding);
    if (!stored) {
        Console::writeLine(QStringLiteral("no keybinding found"));
        return std::nullopt;
    }
    QString error;
    auto record = GlobalKeybindPreferences::fromJson(*stored, &error);
    if (!record) {
        qCDebug(lcStore).noquote() << "keybinding does not decode:" << error;
        Console::writeLine(QStringLiteral("error decoding keybinding"));
        Console::writeLine(QStringLiteral("no keybinding found"));
        return std::nullopt;
    }
    return record;
}

void Notepad::exportNote(const QString &text) const
{
    NoteExport::exportNote(currentNote(), text);
}
