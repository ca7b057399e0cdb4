// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/SessionBus.h"

#include "platform/base/Logging.h"
#include "platform/base/NoteRequests.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringDecoder>

// Works both ends of one D-Bus interface: it calls the program that owns a bus name, and answers
// the same calls when this process owns it. claim() takes the name and then exports the scriptable
// slots; Print, Append and Show pass through noteOf() before they reach m_requests. Going out,
// call() uses the shared session connection, while handOver() is a stricter reading of request(),
// which opens a connection of its own and checks who owns the name first. The note slots report
// failure through sendErrorReply(), so they must be entered by a D-Bus call.
SessionBus::SessionBus(QObject *parent)
    : QObject(parent)
{}

QStringList SessionBus::bundleIdentifiers() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {};
    // A failed query yields an empty list, the same result as having no bus.
    QStringList names = bus.interface()->registeredServiceNames().value();
    names.removeIf([](const QString &name) { return name.startsWith(u':'); }); // unique names
    return names;
}

SessionBus::Claim SessionBus::claim(const QString &name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::NoBus;
    const auto reply =
        bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    // An error from the bus counts as taken too: only a confirmed registration lets this process
    // act as the owner.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return Claim::TakenByAnother;
    // Reached only once the name is ours, so a process that lost the claim exports nothing.
    // ExportScriptableSlots leaves out setNoteRequests(), signals and whatever else is not a
    // scriptable slot.
    bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots);
    return Claim::Owned;
}

namespace {

bool callOn(QDBusConnection &bus, const QString &name, const QString &method,
            const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(name, QLatin1String(SessionBus::objectPath),
                                       QLatin1String(SessionBus::interfaceName), method);
    message.setArguments(arguments);
    // Blocks the calling thread for up to 5 seconds.
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCDebug(lcSession) << "call" << method << "on" << name << "failed:" << reply.errorMessage();
        return false;
    }
    return true;
}

// Whether the owner of name exports our object with our interface: any
// program of the user may take a name, and a call that some other program
// happens to answer must not pass for a hand-over.
enum class Speaks { Ours, Other, NoAnswer };
Speaks interfaceOf(QDBusConnection &bus, const QString &name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        name, QLatin1String(SessionBus::objectPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(message, QDBus::Block, 5000);
    // No reply in time (a Scrivlet stopped or busy) says nothing of whose it is.
    if (reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")))
        return Speaks::NoAnswer;
    // Introspect answers with XML as its first argument, searched here as plain text. The closing
    // quote is part of the match, so a longer interface name that merely begins with ours does not
    // pass. Errors other than the two timeouts, such as an unknown object, end as Other.
    const bool ours =
        reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
        reply.arguments().constFirst().toString().contains(
            QLatin1String("<interface name=\"") + QLatin1String(SessionBus::interfaceName) + u'"');
    return ours ? Speaks::Ours : Speaks::Other;
}

} // namespace

// Unlike request(), this does not check that the owner of name speaks our interface; false covers
// a missing bus and an error reply alike.
bool SessionBus::call(const QString &name, const QString &method, const QVariantList &arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && callOn(bus, name, method, arguments);
}

SessionBus::Handover SessionBus::handOver(const QString &name, const QString &method,
                                          const QVariantList &arguments)
{
    const Reply reply = request(name, method, arguments, 5000);
    // request() counts our own errors and an unknown method as Answered; here only a real reply
    // will do, so a method the other program lacks becomes NotAnswering. An empty method is exempt
    // because no call was made and message was never filled.
    if (reply.outcome == Handover::Answered && !method.isEmpty() &&
        reply.message.type() != QDBusMessage::ReplyMessage)
        return Handover::NotAnswering;
    return reply.outcome;
}

SessionBus::Reply SessionBus::request(const QString &name, const QString &method,
                                      const QVariantList &arguments, int timeoutMs)
{
    const QString connectionName = QStringLiteral("scrivlet-handover");
    // Starts as NoneRunning, which is what remains when there is no bus or name has no owner.
    Reply result;
    {
        // The inner block makes this handle go away before disconnectFromBus() below; Qt wants no
        // QDBusConnection object left in use when its connection is dropped.
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        // Asked before the introspection, since an error for a name without an owner would
        // otherwise be read as another program's answer.
        if (bus.isConnected() && bus.interface() &&
            bus.interface()->isServiceRegistered(name).value()) {
            // This probe has its own 5 second limit on top of timeoutMs, so handOver() can block
            // for about 10 seconds.
            const Speaks speaks = interfaceOf(bus, name);
            if (speaks == Speaks::NoAnswer) {
                qCDebug(lcSession) << "the owner of" << name << "does not answer";
                result.outcome = Handover::NotAnswering;
            } else if (speaks == Speaks::Other) {
                result.outcome = Handover::NotScrivlet;
            } else if (method.isEmpty()) {
                result.outcome = Handover::Answered; // a Scrivlet, asked for nothing
            } else {
                QDBusMessage message = QDBusMessage::createMethodCall(
                    name, QLatin1String(objectPath), QLatin1String(interfaceName), method);
                message.setArguments(arguments);
                result.message = bus.call(message, QDBus::Block, timeoutMs);
                // Our own errors are answers, and so is a missing method: an
                // earlier Scrivlet that has not this one (still running after
                // an upgrade) answered. A timeout is no answer.
                const QString error = result.message.errorName();
                const bool answered =
                    result.message.type() == QDBusMessage::ReplyMessage ||
                    error.startsWith(QLatin1String(interfaceName) + QStringLiteral(".Error.")) ||
                    error == QLatin1String(unknownMethodError);
                if (!answered)
                    qCDebug(lcSession) << "call" << method << "on" << name
                                       << "failed:" << result.message.errorMessage();
                result.outcome = answered ? Handover::Answered : Handover::NotAnswering;
            }
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return result;
}

// Sends the error reply itself, so a caller that gets nothing must simply return and not send a
// second one.
std::optional<qint64> SessionBus::noteOf(uint note)
{
    if (!m_requests) {
        sendErrorReply(QLatin1String(failedError), QStringLiteral("Scrivlet is still starting."));
        return std::nullopt;
    }
    const qint64 count = m_requests->noteCount();
    // With 3 notes, 3 passes and 4 is refused; 0 passes whatever the count and is turned into the
    // current note at the end.
    if (note > count) {
        sendErrorReply(
            QLatin1String(noSuchNoteError),
            QStringLiteral("There is no note %1: the notes are 1 to %2.").arg(note).arg(count));
        return std::nullopt;
    }
    return note == 0 ? m_requests->currentNote() : qint64(note);
}

QByteArray SessionBus::Print(uint note)
{
    const std::optional<qint64> number = noteOf(note);
    // sendErrorReply() marks the reply as already dealt with, so the empty array returned here is
    // not sent as an empty note.
    if (!number)
        return {};
    QString error;
    const std::optional<QByteArray> text = m_requests->noteText(*number, &error);
    if (!text) {
        sendErrorReply(QLatin1String(failedError), error);
        return {};
    }
    // Counts encoded bytes, not characters; a note of exactly 67108864 bytes still goes out.
    if (text->size() > maxPrintBytes) {
        sendErrorReply(QLatin1String(tooLargeError),
                       QStringLiteral("Note %1 is larger than the session bus carries (%2 bytes); "
                                      "Export Note… in Scrivlet's menu writes it to a file.")
                           .arg(*number)
                           .arg(maxPrintBytes));
        return {};
    }
    return *text;
}

void SessionBus::Append(uint note, const QByteArray &text)
{
    const std::optional<qint64> number = noteOf(note);
    if (!number)
        return;
    // Checked on the raw bytes, before any decoding work is spent on them.
    if (text.size() > NoteRequests::maxTextBytes) {
        sendErrorReply(
            QLatin1String(tooLargeError),
            QStringLiteral("The text is larger than %1 bytes.").arg(NoteRequests::maxTextBytes));
        return;
    }
    // A byte-order mark is kept as the character it is.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() converts lazily, when its result is assigned to the QString; held in an auto
    // variable, hasError() would be asked before anything was decoded. Stateless makes a sequence
    // cut off at the end an error at once, instead of bytes kept for a next call.
    const QString decoded = utf8.decode(text);
    if (utf8.hasError()) {
        sendErrorReply(QLatin1String(notTextError), QStringLiteral("The text is not UTF-8."));
        return;
    }
    QString error;
    if (!m_requests->appendToNote(*number, decoded, &error))
        sendErrorReply(QLatin1String(failedError), error);
}

void SessionBus::Show(uint note)
{
    // Nothing is reported back from showNote(); the caller sees an error only for a bad note
    // number or a missing m_requests.
    if (const std::optional<qint64> number = noteOf(note))
        m_requests->showNote(*number);
}
