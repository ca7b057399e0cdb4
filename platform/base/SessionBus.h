// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/RunningApplications.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QVariantList>

#include <optional>

class NoteRequests;

// The user's session bus: the running-program list, owning our own id, and
// the calls between our two programs, a second start of the main one and
// scripts (print, append, show a note).
class SessionBus final : public QObject, public RunningApplications, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.scrivlet.Instance")

public:
    enum class Claim { Owned, TakenByAnother, NoBus };
    enum class Handover { NoneRunning, Answered, NotAnswering, NotScrivlet };
    static constexpr char objectPath[] = "/org/scrivlet/Instance";
    static constexpr char interfaceName[] = "org.scrivlet.Instance";

    // Errors of Print, Append and Show a caller tells apart.
    static constexpr char noSuchNoteError[] = "org.scrivlet.Instance.Error.NoSuchNote";
    static constexpr char tooLargeError[] = "org.scrivlet.Instance.Error.TooLarge";
    static constexpr char notTextError[] = "org.scrivlet.Instance.Error.NotText";
    static constexpr char failedError[] = "org.scrivlet.Instance.Error.Failed";
    // What the bus answers for a method the instance does not have.
    static constexpr char unknownMethodError[] = "org.freedesktop.DBus.Error.UnknownMethod";
    // The longest note Print gives: libdbus ends the whole process on a
    // longer byte array (and the bus drops a connection whose message is
    // over its own limit).
    static constexpr qint64 maxPrintBytes = 64 * 1024 * 1024;

    // What a request found: Answered with the reply (or one of the errors
    // above) in message.
    struct Reply
    {
        Handover outcome = Handover::NoneRunning;
        QDBusMessage message;
    };

    explicit SessionBus(QObject *parent = nullptr);

    // Where Print, Append and Show go; without it they answer with an error.
    void setNoteRequests(NoteRequests *requests) { m_requests = requests; }

    QStringList bundleIdentifiers() const override;

    // Owns name for this process (never queued behind another owner) and
    // exports this object's calls under it.
    Claim claim(const QString &name);
    // Calls method ("Toggle", "Activate", "Quit") on the program that owns name.
    [[nodiscard]] static bool call(const QString &name, const QString &method,
                                   const QVariantList &arguments = {});
    // Before this process has a GUI: when another process owns name, calls
    // method on it over a connection of its own, closed again before return.
    // With no method, only tells whether a Scrivlet answers for name.
    static Handover handOver(const QString &name, const QString &method,
                             const QVariantList &arguments = {});
    // handOver() with arguments and the reply.
    static Reply request(const QString &name, const QString &method, const QVariantList &arguments,
                         int timeoutMs);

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
    // note: 1 to the number of notes, 0 for the current one. Print gives the
    // note's text as UTF-8; Append takes at most NoteRequests::maxTextBytes
    // of UTF-8.
    Q_SCRIPTABLE QByteArray Print(uint note);
    Q_SCRIPTABLE void Append(uint note, const QByteArray &text);
    Q_SCRIPTABLE void Show(uint note);

signals:
    void toggleRequested(const QByteArray &startupId);
    void activateRequested();
    void quitRequested();

private:
    // The note a request names, or nothing once an error has been sent.
    [[nodiscard]] std::optional<qint64> noteOf(uint note);

    NoteRequests *m_requests = nullptr;
};
