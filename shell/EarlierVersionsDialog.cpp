// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/EarlierVersionsDialog.h"

#include "platform/base/Logging.h"
#include "platform/gui/AccessibleWindowRole.h"
#include "platform/gui/WindowKeys.h"
#include "store/NoteVersions.h"
#include "store/Notepad.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lists the earlier versions of one note, previews the selected one and restores it on request.
// showNote fills the list and leaves in the items just enough to find a version again;
// showSelected and restoreSelected ask the store anew with that, so a version that vanished after
// listing is noticed. A restore ends as done, gone, refused or waiting for a lock; in the last
// case m_waitingRestore keeps its label until heldUpWritesStored reports it.
constexpr int kFirstLineChars = 60;
// A preview, not an editor: a megabyte-long version shows its beginning.
constexpr qsizetype kPreviewChars = 100000;
constexpr int kIdRole = Qt::UserRole;
constexpr int kTimeRole = Qt::UserRole + 1;

// The version an item of the list was made for.
NoteVersions::Version listedVersion(const QListWidgetItem &item)
{
    // Only id and replacedAt are filled in, so the result serves to look a version up with text()
    // or restore(), not to display it.
    NoteVersions::Version version;
    version.id = item.data(kIdRole).toLongLong();
    version.replacedAt = item.data(kTimeRole).toDateTime();
    return version;
}

QString firstLine(const QString &preview)
{
    QString line = preview.section(u'\n', 0, 0).trimmed();
    // A line of 75 characters becomes 60 plus the ellipsis; one of exactly 60 stays as it is.
    if (line.size() > kFirstLineChars)
        line = line.left(kFirstLineChars) + u'…';
    // Only the first line counts: a version that starts with a blank line gets the placeholder
    // even if text follows.
    return line.isEmpty() ? EarlierVersionsDialog::tr("(empty first line)") : line;
}

} // namespace

EarlierVersionsDialog::EarlierVersionsDialog(Notepad &notepad, qint64 note)
    : m_notepad(notepad)
    , m_noteChoice(new QComboBox(this))
    , m_list(new QListWidget(this))
    , m_preview(new QPlainTextEdit(this))
    , m_status(new QLabel(this))
    , m_restore(new QPushButton(tr("&Restore"), this))
{
    setObjectName(QStringLiteral("earlierVersions"));
    setWindowTitle(tr("Earlier Versions"));
    // Closing deletes the window, so it has to be created with new, and a pointer kept to it
    // elsewhere dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    AccessibleWindowRole::set(*this, QAccessible::Dialog);
    resize(640, 420);
    m_noteChoice->setObjectName(QStringLiteral("noteChoice"));
    m_list->setObjectName(QStringLiteral("versionList"));
    m_preview->setObjectName(QStringLiteral("versionPreview"));
    m_preview->setReadOnly(true);
    // Named for screen readers, which otherwise announce a bare "list" and "text".
    m_list->setAccessibleName(tr("Earlier versions"));
    m_preview->setAccessibleName(tr("Text of the selected version"));
    m_status->setObjectName(QStringLiteral("versionStatus"));
    m_status->setWordWrap(true);
    m_restore->setObjectName(QStringLiteral("restoreButton"));
    m_restore->setToolTip(tr("Makes this version the note's text again; the text it replaces "
                             "becomes a version, so a restore can be undone."));

    auto *top = new QHBoxLayout;
    auto *noteLabel = new QLabel(tr("Versions of"), this);
    noteLabel->setBuddy(m_noteChoice); // the choice is labelled by it for screen readers
    top->addWidget(noteLabel);
    top->addWidget(m_noteChoice);
    top->addStretch();
    auto *panes = new QHBoxLayout;
    panes->addWidget(m_list, 2);
    panes->addWidget(m_preview, 3);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(m_restore, QDialogButtonBox::ActionRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(panes);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    // activated comes only from a choice by the user, not from setCurrentIndex, so showNote can
    // move the choice without being called again.
    connect(m_noteChoice, &QComboBox::activated, this, [this] { showNote(shownNote()); });
    connect(m_list, &QListWidget::currentRowChanged, this, &EarlierVersionsDialog::showSelected);
    connect(m_restore, &QPushButton::clicked, this, &EarlierVersionsDialog::restoreSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    auto *closeAction = new QAction(this);
    closeAction->setShortcuts(windowCloseKeys());
    closeAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
    // Comes last because it fills the widgets set up above and relies on the list's connection.
    showNote(note);
}

qint64 EarlierVersionsDialog::shownNote() const
{
    return m_noteChoice->currentData().toLongLong();
}

void EarlierVersionsDialog::showNote(qint64 note)
{
    // Five-note mode may have been switched on since the window opened.
    const qint64 notes = std::max<qint64>(m_notepad.usesFiveNotes() ? 5 : 3, note);
    // Entries run from 1 without gaps, so count() + 1 is the next one missing: with 3 entries and
    // notes at 5, notes 4 and 5 are added. Entries are not taken away here. Because the maximum
    // includes note, asking for note 4 while three are in use still gives it an entry.
    for (qint64 n = m_noteChoice->count() + 1; n <= notes; ++n)
        m_noteChoice->addItem(tr("Note %1").arg(n), n);
    const int index = m_noteChoice->findData(note);
    if (index >= 0)
        m_noteChoice->setCurrentIndex(index);
    // The choice has been set by now, and must be: selecting a row below runs showSelected, which
    // takes the note from shownNote().
    m_list->clear();
    const QLocale locale;
    for (const NoteVersions::Version &version : m_notepad.versions().versionsOf(note)) {
        const QString when =
            locale.toString(version.replacedAt.toLocalTime(), QLocale::ShortFormat);
        // sayRestored cuts the label at this separator to get the time back, so the two must stay
        // the same.
        auto *item = new QListWidgetItem(when + QStringLiteral(" — ") + firstLine(version.preview));
        item->setData(kIdRole, version.id);
        // Kept as the store gave it; the conversion to local time is for display only, and the
        // lookup uses this value.
        item->setData(kTimeRole, version.replacedAt);
        item->setToolTip(
            tr("Replaced %1 (%2)")
                .arg(locale.toString(version.replacedAt.toLocalTime(), QLocale::LongFormat),
                     locale.formattedDataSize(version.bytes)));
        m_list->addItem(item);
    }
    // Replaces whatever the status said, so a caller with a message of its own sets it after
    // showNote, not before.
    m_status->setText(m_list->count() == 0 ? tr("No earlier versions of this note yet: one is "
                                                "kept each time the note is changed and closed.")
                                           : QString());
    m_list->setCurrentRow(m_list->count() > 0 ? 0 : -1);
    // With no versions the row stays at -1 and no change is signalled; this call is what then
    // empties the preview and disables Restore.
    showSelected();
}

void EarlierVersionsDialog::showSelected()
{
    const QListWidgetItem *item = m_list->currentItem();
    m_restore->setEnabled(item != nullptr);
    if (!item) {
        m_preview->clear();
        return;
    }
    const std::optional<QString> text =
        m_notepad.versions().text(listedVersion(*item), shownNote());
    // The version can disappear between listing and selecting; Restore is switched off again since
    // there is nothing to put back.
    if (!text) {
        m_preview->setPlainText(tr("(This version is gone.)"));
        m_restore->setEnabled(false);
        return;
    }
    // The cut affects the preview alone: a restore names the version by id and time and never
    // takes the text from here.
    m_preview->setPlainText(text->size() > kPreviewChars ? text->left(kPreviewChars) + u'…'
                                                         : *text);
}

void EarlierVersionsDialog::restoreSelected()
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // Version, label and note are copied before aboutToRestore is emitted: a receiver may cause
    // the list to be filled again, which deletes the items, so item is not to be used after the
    // signal.
    const NoteVersions::Version version = listedVersion(*item);
    const QString label = item->text();
    const qint64 note = shownNote();
    // A new attempt drops an older one still waiting, so its label is not announced later.
    m_waitingRestore.clear();
    emit aboutToRestore();
    NoteVersions versions = m_notepad.versions();
    // A failed restore is sorted out in this order: is the version gone, is the write merely
    // waiting, or did the store refuse it? Only the first refreshes the list.
    if (!versions.restore(version, note)) {
        // The notes file written again or replaced since the list was made.
        if (!versions.text(version, note)) {
            qCWarning(lcShell) << "the earlier version to restore is gone";
            showNote(note);
            m_status->setText(tr("This version is gone: the notes file was changed since it was "
                                 "listed. The note is as it was."));
            return;
        }
        // Held up by another program's lock, the write waits in the store
        // and lands once the lock goes: not "as it was".
        if (m_notepad.hasDeferredWrites()) {
            qCWarning(lcShell) << "an earlier version waits for the store's lock";
            m_waitingRestore = label;
            m_status->setText(tr("Another program holds the notes file: this version is "
                                 "restored as soon as it lets go."));
            return;
        }
        qCWarning(lcShell) << "could not restore an earlier version";
        m_status->setText(tr("This version could not be restored: the store did not take it. "
                             "The note is as it was."));
        return;
    }
    emit restored(note);
    sayRestored(label);
}

void EarlierVersionsDialog::heldUpWritesStored()
{
    if (m_waitingRestore.isEmpty())
        return;
    // Emptied before the message is shown, so a second call finds nothing waiting and returns.
    sayRestored(std::exchange(m_waitingRestore, QString()));
}

void EarlierVersionsDialog::sayRestored(const QString &label)
{
    // Reading the list again brings in the version made from the replaced text; it also clears the
    // status, so the message follows.
    showNote(shownNote());
    // Only the part before the first separator is kept: "A — B — C" gives "A", even when the
    // note's first line holds a dash itself.
    m_status->setText(tr("Restored the version of %1. The text it replaced is the newest version "
                         "now, should you want it back.")
                          .arg(label.section(QStringLiteral(" — "), 0, 0)));
}
