// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The XDG base folders. A relative XDG_* value is invalid (the base-directory rules say to
// ignore it); Qt would take it as given and scatter files by working directory.
// Values are bytes: one that is not UTF-8 is reached through a descriptor held
// for the run (/proc/self/fd/N), never through a lossy decoding, which would
// name another folder; one that cannot be reached is said, and nothing is
// made in its stead.
namespace XdgPaths {
// $HOME, or the account's home folder from the password database when HOME
// is unset or relative.
QString home();
QString configHome();
QString stateHome();
} // namespace XdgPaths
