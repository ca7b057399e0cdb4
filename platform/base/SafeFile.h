// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files written and read without trusting what is already on disk: no link
// is followed where we write or change modes, every write is checked (a full
// disk is a failure, not a file cut short), and a replaced file is either the
// old one or the new one whole, also after a power cut.
namespace SafeFile {

enum class Links { Refuse, Follow };

// Writes bytes to a fresh file beside path, syncs it, renames it over path
// and syncs the folder. mode applies as given (no umask) unless
// useUmask. Links::Refuse refuses a link in place of path or of its folder;
// Links::Follow writes where a link the user made points (an export).
// On failure the old file stays as it was and error says why.
[[nodiscard]] bool write(const QString &path, const QByteArray &bytes, mode_t mode,
                         Links links = Links::Refuse, QString *error = nullptr,
                         bool useUmask = false);

// The bytes of a regular file at path, at most limit of them; nothing when it
// is a link, not a regular file, larger than limit or unreadable.
[[nodiscard]] std::optional<QByteArray> read(const QString &path, qint64 limit,
                                             QString *error = nullptr);

// Run as root in another user's folders (sudo -E keeps HOME), what we make
// there belongs to the owner of the folder it is made in, as SQLite does with
// its logs: a store, typing or copy left root's could not be written by the
// user's own runs again. A file replaced keeps its owner. Otherwise owners
// are as the system makes them.

// Makes path and every missing folder above it (as QDir::mkpath, but 0700
// whatever the umask), each given to the owner of the folder above it;
// whether path is a folder now.
[[nodiscard]] bool makeFolders(const QString &path);

// Gives the file or folder just made at path (through no link) to the owner
// of its folder.
void giveToFolderOwner(const QString &path);

// Whether path itself (not what it may point to) is a symbolic link.
bool isLink(const QString &path);

// Takes group and other access away from a file or folder, through no link:
// a link is left alone, and so is anything but a regular file or a folder.
// The owner's own bits stay: a folder made read-only stays so.
void restrictToOwner(const QString &path);

} // namespace SafeFile
