// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class Notepad;
class RecoveryStore;

// What the shell does for a store that did not take everything: opens it
// again while another program holds the file, stores typing a closed editor
// could not store once the store takes it, and says what an earlier run left
// unstored. All of it from the event loop, never by waiting in it.
class StoreKeeper final : public QObject
{
    Q_OBJECT

public:
    // openNote: the note of the editor on screen, which stores its text itself.
    StoreKeeper(Notepad &notepad, std::function<std::optional<qint64>()> openNote,
                QObject *parent = nullptr);

    // Where unsaved typing is kept between runs; without one nothing is kept.
    void setRecoveryStore(RecoveryStore *recovery);
    // Says what an earlier run left unstored, once the notes can be compared.
    void reportRecoveredTyping();
    // Typing a closed editor could not store, stored once the store takes it.
    void retryUnsavedNotesLater();
    void storeUnsavedNotes();
    // How long until refused typing is tried again; 0 when nothing waits.
    int retryDelayMs() const { return m_retryTimer.isActive() ? m_retryTimer.interval() : 0; }

signals:
    // A message for the user, once.
    void tell(const QString &text);
    // The store file could be opened after all: what shows its notes reads them again.
    void storeOpened();

private:
    void retryOpeningStore();

    Notepad &m_notepad;
    std::function<std::optional<qint64>()> m_openNote;
    RecoveryStore *m_recovery = nullptr;
    QTimer m_fileWaitTimer; // runs only while another program holds the store file
    QTimer m_retryTimer;    // single shot while a refused text waits, each wait longer
};
