// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/Logging.h"

// Defines the logging categories. QtInfoMsg is the lowest level on by default, so qCDebug() lines
// stay hidden until a logging rule enables them, for example scrivlet.tray.debug=true.
Q_LOGGING_CATEGORY(lcStore, "scrivlet.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTray, "scrivlet.tray", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "scrivlet.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEditor, "scrivlet.editor", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExport, "scrivlet.export", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHotKey, "scrivlet.hotkey", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "scrivlet.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLogin, "scrivlet.login", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "scrivlet.session", QtInfoMsg)
