// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

/**
 * GNOME Shell's extensions service on the session bus: whether an extension
 * that gives the shell a tray is installed but off, and turning it on when
 * the user asks. Every call is asynchronous; elsewhere than GNOME nothing
 * answers and nothing is found.
 */
class GnomeShellExtensions final : public QObject
{
    Q_OBJECT

public:
    explicit GnomeShellExtensions(QDBusConnection bus, QObject *parent = nullptr);

    // The tray extensions Debian and Ubuntu ship, in the order they are tried.
    static QStringList trayExtensionIds();

    // Looks for the first tray extension that is installed but not enabled;
    // says it with disabledTrayExtensionFound(), or says nothing.
    void findDisabledTrayExtension();
    // Turns uuid on (and extensions as a whole, where they are switched off).
    void enable(const QString &uuid);

signals:
    void disabledTrayExtensionFound(const QString &uuid);
    // The shell refused or could not be reached; text says why.
    void enableFailed(const QString &text);

private:
    void ask(int index);

    QDBusConnection m_bus;
};
