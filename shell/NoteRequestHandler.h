// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/NoteRequests.h"

class AppDelegate;
class MainViewController;

// Scripts' requests, answered by the running program: a note on screen is
// read from and appended to through its editor (so its save and recovery
// apply), any other through the store.
class NoteRequestHandler final : public NoteRequests
{
public:
    explicit NoteRequestHandler(AppDelegate &delegate);

    qint64 noteCount() const override;
    qint64 currentNote() const override;
    [[nodiscard]] std::optional<QByteArray> noteText(qint64 note, QString *error) override;
    [[nodiscard]] bool appendToNote(qint64 note, const QString &text, QString *error) override;
    void showNote(qint64 note) override;

private:
    // Whether the store's notes are read (not waited for, not unreadable);
    // else error says why.
    bool notesAreThere(QString *error) const;
    // The editor on screen if it shows note, else null.
    MainViewController *editorOf(qint64 note) const;

    AppDelegate &m_delegate;
};
