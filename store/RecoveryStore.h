// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Typing that is not stored yet, kept outside the store in
// $XDG_STATE_HOME/<bundle id>/ (one file per note, written atomically, 0600)
// so that a crash or power cut loses at most the last moment of it.
class RecoveryStore final
{
public:
    explicit RecoveryStore(QString folder);

    // $XDG_STATE_HOME/<bundleId>, or ~/.local/state/<bundleId>
    static QString defaultFolder(const QString &bundleId);

    // Keeps text as the note's unsaved typing, on disk and for this run.
    [[nodiscard]] bool write(qint64 note, const QString &text);
    // The note was stored: its recovery text has done its job.
    void clear(qint64 note);

    // Reads what an earlier run left behind; returns the notes found.
    QList<qint64> load();
    std::optional<QString> pendingText(qint64 note) const;
    QString folder() const { return m_folder; }
    QString fileFor(qint64 note) const;

private:
    QString m_folder;
    QHash<qint64, QString> m_pending;
    bool m_failing = false;
};
