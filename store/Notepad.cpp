// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Notepad.h"

#include "platform/base/Console.h"
#include "platform/base/Logging.h"
#include "store/NoteTexts.h"
#include "store/PreferenceKeys.h"
#include "store/UserDefaults.h"
#include "store/WriteBatch.h"

// Turns typed calls for notes and settings into keyed reads and writes on one UserDefaults, held
// by reference, which must outlive this object. Settings with a default fall back to it when the
// store yields no value; a note's text goes through a longer chain in noteText(). Writes either go
// to the store one by one or are gathered in a WriteBatch, which has no effect until commit(). The
// keybinding travels as JSON and also reports on the console.
Notepad::Notepad(UserDefaults &defaults)
    : m_defaults(defaults)
{}

bool Notepad::isPersistent() const
{
    return m_defaults.isPersistent();
}

bool Notepad::isWaitingForFile() const
{
    return m_defaults.isWaitingForFile();
}

bool Notepad::retryOpening()
{
    return m_defaults.retryOpening();
}

bool Notepad::notesAreUnreadable() const
{
    return m_defaults.isUnreadable();
}

QString Notepad::unreadableReason() const
{
    return m_defaults.unreadableReason();
}

QString Notepad::writeRefusal() const
{
    return m_defaults.writeRefusal();
}

QString Notepad::openingProblem() const
{
    return m_defaults.openingProblem();
}

QString Notepad::storePath() const
{
    return m_defaults.path();
}

QString Notepad::writeProblem() const
{
    return m_defaults.writeProblem();
}

void Notepad::setProblemHandler(std::function<void(const QString &)> handler)
{
    m_defaults.setProblemHandler(std::move(handler));
}

qint64 Notepad::currentNote() const
{
    // The number is passed on without a range check, so callers cannot count on 1 to 5.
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
    // An absent flag and a stored false read alike here.
    return m_defaults.boolForKey(key).value_or(false);
}

std::optional<QByteArray> Notepad::windowFrame() const
{
    // There is no default to fall back to: an empty optional tells the caller that no frame could
    // be read.
    return m_defaults.dataForKey(Keys::windowedModeFrame);
}

bool Notepad::setCurrentNote(qint64 note)
{
    return m_defaults.setInteger(Keys::currentNote, note);
}

bool Notepad::setFont(const QString &family)
{
    return m_defaults.setString(Keys::font, family);
}

bool Notepad::setFontSize(double points)
{
    return m_defaults.setDouble(Keys::fontSize, points);
}

bool Notepad::setPopupWidth(qint64 width)
{
    return m_defaults.setInteger(Keys::popupWidth, width);
}

bool Notepad::setPopupHeight(qint64 height)
{
    return m_defaults.setInteger(Keys::popupHeight, height);
}

bool Notepad::setFixedPopup(bool on)
{
    return m_defaults.setBool(Keys::fixedPopup, on);
}

bool Notepad::setWindowed(bool on)
{
    return m_defaults.setBool(Keys::windowed, on);
}

bool Notepad::setHidesMenuButton(bool on)
{
    return m_defaults.setBool(Keys::hideMenuButton, on);
}

bool Notepad::setWindowFrame(const QByteArray &frame)
{
    return m_defaults.setData(Keys::windowedModeFrame, frame);
}

QString Notepad::currentNoteText() const
{
    return noteText(currentNote());
}

QString Notepad::noteText(qint64 note) const
{
    const QString key = NoteTexts::keyForNote(note);
    // The test is on the optional, not on the string, so a note the user emptied comes back empty
    // and does not get its default text again.
    if (auto stored = m_defaults.stringForKey(key))
        return *stored;
    // A value of another kind under the note's key is still the user's text:
    // shown (and stored back as text), never replaced by the default.
    if (auto foreign = m_defaults.valueAsText(key))
        return *foreign;
    // A default text would pass for the note the file holds: an empty scratch
    // instead, kept apart (its recovery file names what it was typed over).
    if (m_defaults.isUnreadable())
        return QString();
    // The default is only returned, not stored: the key stays without a value until a save.
    return NoteTexts::defaultTextForKey(key);
}

bool Notepad::holdsInexactText(qint64 note) const
{
    return m_defaults.holdsInexactText(NoteTexts::keyForNote(note));
}

bool Notepad::noteArrivedUnread(qint64 note) const
{
    return m_defaults.arrivedUnread(NoteTexts::keyForNote(note));
}

bool Notepad::saveCurrentNoteText(const QString &text)
{
    // The number is looked up at this moment. After a switch, text typed in the note left behind
    // must go through saveNoteText() with that note's own number, or it would land in the new one.
    return saveNoteText(currentNote(), text);
}

bool Notepad::saveNoteText(qint64 note, const QString &text)
{
    return m_defaults.setString(NoteTexts::keyForNote(note), text);
}

// Fills the batch without touching a store. The key comes from the same mapping as in
// saveNoteText(), so both routes write the same entry.
void Notepad::addNoteText(WriteBatch &batch, qint64 note, const QString &text)
{
    batch.setString(NoteTexts::keyForNote(note), text);
}

void Notepad::addFont(WriteBatch &batch, const QString &family)
{
    batch.setString(Keys::font, family);
}

void Notepad::addCurrentNote(WriteBatch &batch, qint64 note)
{
    batch.setInteger(Keys::currentNote, note);
}

bool Notepad::commit(const WriteBatch &batch)
{
    return m_defaults.commit(batch);
}

bool Notepad::hasDeferredWrites() const
{
    return m_defaults.hasDeferredWrites();
}

bool Notepad::storeDeferredWithin(int waitMs)
{
    return m_defaults.storeDeferredWithin(waitMs);
}

void Notepad::setDeferredStoredHandler(std::function<void()> handler)
{
    m_defaults.setDeferredStoredHandler(std::move(handler));
}

void Notepad::setUsesFiveNotes(bool on)
{
    // The mode and the note it falls back to in one transaction: a lock that
    // holds the mode up holds the note with it, and both go in once it lets go.
    WriteBatch batch;
    batch.setBool(Keys::useFiveNotes, on);
    // Leaving five-note mode moves a current note of 4 or 5 to 1 and leaves 3 alone; entering it
    // moves nothing. currentNote() asks the store, which the batch has not reached yet, so this is
    // the note from before the change.
    if (!on && currentNote() >= 4)
        addCurrentNote(batch, 1);
    // The method returns nothing, so a failed commit shows only in this log line.
    if (!commit(batch))
        qCWarning(lcStore) << "five-note mode was not stored at once";
}

bool Notepad::saveKeybinding(const GlobalKeybindPreferences &value)
{
    QString error;
    const std::optional<QByteArray> json = value.toJson(&error);
    // A failed conversion returns before the store is touched, so a keybinding saved earlier stays
    // in place.
    if (!json) {
        // The full stop is added here: the reason "no key" prints as "Unexpected error: no key."
        Console::writeLine(QStringLiteral("Unexpected error: ") + error + u'.');
        Console::writeLine(QStringLiteral("error saving keybinding"));
        return false;
    }
    if (!m_defaults.setData(Keys::keybinding, *json)) {
        // A store that refuses the write is a failure too, not "saved".
        Console::writeLine(QStringLiteral("Unexpected error: the store refused the write."));
        Console::writeLine(QStringLiteral("error saving keybinding"));
        return false;
    }
    Console::writeLine(QStringLiteral("keybinding saved"));
    return true;
}

// Gives an empty optional both for an absent record and for one that does not decode; only the
// console output tells them apart.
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
        // The decoder's reason goes to the debug log alone, while the console gets fixed lines.
        // The record is left in the store, so the next load meets it again.
        qCDebug(lcStore).noquote() << "keybinding does not decode:" << error;
        Console::writeLine(QStringLiteral("error decoding keybinding"));
        Console::writeLine(QStringLiteral("no keybinding found"));
        return std::nullopt;
    }
    return record;
}

bool Notepad::clearKeybinding()
{
    // Removes the key instead of storing an empty record, so a later loadKeybinding() finds
    // nothing rather than data it cannot decode.
    return m_defaults.removeObject(Keys::keybinding);
}
