// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Notepad;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Earlier Versions": a note's earlier texts by time, each with its first
// line, the selected one shown whole; Restore makes it the note's text
// again. A window of its own that deletes itself when closed.
class EarlierVersionsDialog final : public QWidget
{
    Q_OBJECT

public:
    EarlierVersionsDialog(Notepad &notepad, qint64 note);

    // Shows note's versions (the newest selected), read afresh.
    void showNote(qint64 note);
    // The writes another program's lock held up are stored: a restore that
    // waited for them is done.
    void heldUpWritesStored();

signals:
    // Before a restore: an editor on screen stores its text first.
    void aboutToRestore();
    // note holds the restored text now: an editor showing it reads it again.
    void restored(qint64 note);

private:
    void showSelected();
    void restoreSelected();
    void sayRestored(const QString &label);
    qint64 shownNote() const;

    Notepad &m_notepad;
    QComboBox *m_noteChoice;
    QListWidget *m_list;
    QPlainTextEdit *m_preview;
    QLabel *m_status;
    QPushButton *m_restore;
    QString m_waitingRestore; // the listed label of a restore a lock holds up
};
