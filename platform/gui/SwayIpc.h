// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

// sway's IPC (the i3 protocol on $SWAYSOCK), for what an X11 client cannot
// ask XWayland: where sway's bars leave room, and a place sway honours.
namespace SwayIpc {

enum class Message : quint32 { RunCommand = 0, GetWorkspaces = 1 };

// True when this program runs under sway.
bool available();
// The reply's JSON, or nothing when sway is not there or does not answer
// within a fraction of a second.
[[nodiscard]] std::optional<QByteArray> request(Message type, const QByteArray &payload = {});

} // namespace SwayIpc
