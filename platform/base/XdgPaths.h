// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The XDG base folders. A relative XDG_* value is invalid (the base-directory rules say to
// ignore it); Qt would take it as given and scatter files by working directory.
namespace XdgPaths {
// $HOME, or the account's home folder from the password database when HOME
// is unset or relative.
QString home();
QString configHome();
QString stateHome();
} // namespace XdgPaths
