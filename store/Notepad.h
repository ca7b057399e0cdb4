// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/GlobalKeybindPreferences.h"
#include "store/NoteVersions.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class UserDefaults;
class WriteBatch;

// Every typed read and write of the store; nothing above store/ touches a
// key. Nothing is cached: each call asks the store anew, so every instance
// over the same store sees every write at once. Setters write straight
// through and return false when the store refused.
class Notepad final
{
public:
    explicit Notepad(UserDefaults &defaults);

    // Where the store stands, for what the user is told.
    bool isPersistent() const;
    // Another process holds the store file locked: no note is shown or
    // written until retryOpening() opens it.
    bool isWaitingForFile() const;
    [[nodiscard]] bool retryOpening();
    // The store file is there but cannot be read: no note is what it seems.
    bool notesAreUnreadable() const;
    QString unreadableReason() const;
    QString openingProblem() const;
    QString writeRefusal() const;
    QString storePath() const;
    QString writeProblem() const;
    void setProblemHandler(std::function<void(const QString &problem)> handler);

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
    std::optional<QByteArray> windowFrame() const;

    [[nodiscard]] bool setCurrentNote(qint64 note);
    [[nodiscard]] bool setFont(const QString &family);
    [[nodiscard]] bool setFontSize(double points);
    [[nodiscard]] bool setPopupWidth(qint64 width);
    [[nodiscard]] bool setPopupHeight(qint64 height);
    [[nodiscard]] bool setFixedPopup(bool on);
    [[nodiscard]] bool setWindowed(bool on);
    [[nodiscard]] bool setHidesMenuButton(bool on);
    [[nodiscard]] bool setWindowFrame(const QByteArray &frame);

    QString currentNoteText() const;
    QString noteText(qint64 note) const;
    // The note holds bytes another program wrote that are not text as
    // stored (shown with replacement characters); an edit replaces them.
    bool holdsInexactText(qint64 note) const;
    // Another store put in place of ours holds another text of this note,
    // not read yet: a save of text typed before refuses to go over it.
    bool noteArrivedUnread(qint64 note) const;
    // Stores under the note that is current in the store at the time of the call.
    [[nodiscard]] bool saveCurrentNoteText(const QString &text);
    // Stores under the given note, whatever the store's current note is.
    [[nodiscard]] bool saveNoteText(qint64 note, const QString &text);
    void setUsesFiveNotes(bool on);
    // The notes' earlier texts, kept as each changing write replaces one.
    NoteVersions versions() const { return NoteVersions(m_defaults); }

    // Writes gathered to go to the store together, in one transaction
    // (commit): a close stores its note and its settings with one sync.
    static void addNoteText(WriteBatch &batch, qint64 note, const QString &text);
    static void addFont(WriteBatch &batch, const QString &family);
    static void addCurrentNote(WriteBatch &batch, qint64 note);
    [[nodiscard]] bool commit(const WriteBatch &batch);
    // Writes held up by another program's lock wait to be stored from the
    // event loop; handler is told once they are.
    bool hasDeferredWrites() const;
    // At quit: a last wait of up to waitMs for the lock; false when they
    // are still held up or were refused.
    [[nodiscard]] bool storeDeferredWithin(int waitMs);
    void setDeferredStoredHandler(std::function<void()> handler);

    // False when nothing was stored (the console says why).
    [[nodiscard]] bool saveKeybinding(const GlobalKeybindPreferences &value);
    std::optional<GlobalKeybindPreferences> loadKeybinding() const;
    [[nodiscard]] bool clearKeybinding();

private:
    UserDefaults &m_defaults;
};
