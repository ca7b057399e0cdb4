// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/SwayIpc.h"

#include <QScopeGuard>
#include <QtEndian>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {
// Asks sway one question over its Unix socket and returns the body of the answer. Each request()
// opens a connection, sends header and payload, collects bytes until the announced length is there
// and closes again, so calls share no state. The caller is blocked meanwhile, and a failure at any
// step gives nullopt.
constexpr int kWaitMs = 200;
constexpr qsizetype kHeader = 14; // "i3-ipc", length, type
} // namespace

namespace SwayIpc {

bool available()
{
    // Only the variable is looked at; request() can still come back with nothing.
    return qEnvironmentVariableIsSet("SWAYSOCK");
}

std::optional<QByteArray> request(Message type, const QByteArray &payload)
{
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    // The path must leave one byte of sun_path for the closing zero, which the zeroed address
    // supplies.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return std::nullopt;
    QByteArray message("i3-ipc");
    const quint32 header[] = {qToLittleEndian(quint32(payload.size())),
                              qToLittleEndian(quint32(type))};
    message.append(reinterpret_cast<const char *>(header), sizeof header);
    message.append(payload);
    // With MSG_NOSIGNAL a closed peer gives an error here, not a SIGPIPE that would end the
    // program.
    if (::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
        return std::nullopt;
    QByteArray reply;
    while (true) {
        if (reply.size() >= kHeader) {
            // The length follows the six bytes of "i3-ipc" and counts the body alone: at 300, the
            // reply is whole once 314 bytes are in.
            const quint32 length = qFromLittleEndian<quint32>(reply.constData() + 6);
            if (reply.size() >= kHeader + qsizetype(length))
                return reply.mid(kHeader, length);
        }
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, kWaitMs) <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero means sway closed the connection early; a partial reply is dropped.
        if (got <= 0)
            return std::nullopt;
        reply.append(chunk, qsizetype(got));
    }
}

} // namespace SwayIpc
