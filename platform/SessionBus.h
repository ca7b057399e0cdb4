// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RunningApplications.h"

#include <QObject>
#include <QVariantList>

// The user's session bus: the running-program list, owning our own id, and
// the calls between our two programs and a second start of the main one.
class SessionBus final : public QObject, public RunningApplications
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.scrivlet.Instance")

public:
    enum class Claim { Owned, TakenByAnother, NoBus };
    enum class Handover { NoneRunning, Answered, NotAnswering, NotScrivlet };
    static constexpr char objectPath[] = "/org/scrivlet/Instance";
    static constexpr char interfaceName[] = "org.scrivlet.Instance";

    explicit SessionBus(QObject *parent = nullptr);

    QStringList bundleIdentifiers() const override;

    // Owns name for this process (never queued behind another owner) and
    // exports this object's calls under it.
    Claim claim(const QString &name);
    // Calls method ("Toggle", "Activate", "Quit") on the program that owns name.
    static bool call(const QString &name, const QString &method,
                     const QVariantList &arguments = {});
    // Before this process has a GUI: when another process owns name, calls
    // method on it over a connection of its own, closed again before return.
    static Handover handOver(const QString &name, const QString &method,
                             const QVariantList &arguments = {});

public slots:
    Q_SCRIPTABLE void Toggle() { emit toggleRequested({}); }
    // The toggle a desktop launched, with the startup id (or activation
    // token) it gave the launch, so that the note shown takes the keyboard.
    Q_SCRIPTABLE void ToggleWithStartupId(const QString &startupId)
    {
        emit toggleRequested(startupId.toUtf8());
    }
    Q_SCRIPTABLE void Activate() { emit activateRequested(); }
    Q_SCRIPTABLE void Quit() { emit quitRequested(); }

signals:
    void toggleRequested(const QByteArray &startupId);
    void activateRequested();
    void quitRequested();
};
