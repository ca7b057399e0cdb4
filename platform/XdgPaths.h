#pragma once

#include <QString>

// The XDG base folders. A relative XDG_* value is invalid (the base-directory rules say to
// ignore it); Qt would take it as given and scatter files by working directory.
namespace XdgPaths {
QString configHome();
QString stateHome();
} // namespace XdgPaths
