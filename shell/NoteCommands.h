// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/NoteCommandLine.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <optional>

class SessionBus;

// Carries out a note command before anything of the GUI exists: through the
// running Scrivlet over the session bus, else on the store itself (read
// only for a print; an append under the instance lock, through the store's
// own checked and synced write). Needs no display.
class NoteCommands final
{
public:
    NoteCommands(QString bundleId, QString storePath, QString recoveryFolder);

    // The exit status; nothing when Scrivlet is to start here and show note
    // (a show with none running). in and out: standard input and output.
    [[nodiscard]] std::optional<int> run(const NoteCommandLine &line, std::FILE *in,
                                         std::FILE *out);
    // The note a start is to show (0: the current one).
    qint64 noteToShow() const { return m_noteToShow; }

    // How long a Scrivlet that starts waits for the store's instance lock,
    // which an append holds only while it writes.
    static constexpr int lockWaitMs = 3000;

private:
    // The text to append as UTF-8: TEXT, or standard input up to the bound.
    [[nodiscard]] std::optional<QByteArray> textToAppend(const NoteCommandLine &line,
                                                         std::FILE *in);
    // What a request to the running Scrivlet came to; nothing when none runs.
    [[nodiscard]] std::optional<int> askRunning(const NoteCommandLine &line, const QByteArray &text,
                                                std::FILE *out);
    int printFromStore(qint64 note, std::FILE *out);
    int appendToStore(const NoteCommandLine &line, const QByteArray &text, std::FILE *out);
    // A note number in range for the store's mode; nothing once said why not.
    std::optional<qint64> noteIn(qint64 note, bool fiveNotes, qint64 current);

    QString m_bundleId;
    QString m_storePath;
    QString m_recoveryFolder;
    qint64 m_noteToShow = 0;
};
