#pragma once

#include "store/GlobalKeybindPreferences.h"

#include <QAnyStringView>
#include <QString>

#include <optional>

class UserDefaults;

// Every reading operation over the store, and the writes the store layer
// owns. Nothing is cached: each call asks the store anew, so every instance
// over the same store sees every write at once.
class Notepad final
{
public:
    explicit Notepad(UserDefaults &defaults);

    UserDefaults &defaults() const { return m_defaults; }

    qint64 currentNote() const;
    QString font() const;
    double fontSize() const;
    qint64 popupWidth() const;
    qint64 popupHeight() const;
    bool isFixedPopup() const;
    bool isWindowed() const;
    bool hidesMenuButton() const;
    bool usesFiveNotes() const;
    bool boolSetting(QAnyStringView key) const;

    QString currentNoteText() const;
    QString noteText(qint64 note) const;
    // Stores under the note that is current in the store at the time of the call.
    [[nodiscard]] bool saveCurrentNoteText(const QString &text);
    // Stores under the given note, whatever the store's current note is.
    [[nodiscard]] bool saveNoteText(qint64 note, const QString &text);
    void setUsesFiveNotes(bool on);

    void saveKeybinding(const GlobalKeybindPreferences &value);
    std::optional<GlobalKeybindPreferences> loadKeybinding() const;

    // Opens a save dialog for text and returns at once (see NoteExport).
    void exportNote(const QString &text) const;

private:
    UserDefaults &m_defaults;
};
