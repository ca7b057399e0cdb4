// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/GuiStartGuard.h"

#include <cstdio>
#include <cstdlib>

namespace {
// The C callback's way to its guard; one guard lives at a time, in main.
GuiStartGuard *g_active = nullptr;
} // namespace

GuiStartGuard::GuiStartGuard()
{
    Q_ASSERT(!g_active);
    // Set before the handler is installed, as handle() uses g_active without checking it.
    g_active = this;
    m_previous = qInstallMessageHandler(&GuiStartGuard::handle);
}

GuiStartGuard::~GuiStartGuard()
{
    // The earlier handler comes back first, so the messages passed on below reach it instead of
    // being held again.
    qInstallMessageHandler(m_previous);
    g_active = nullptr;
    for (const HeldMessage &message : std::as_const(m_held)) {
        // File, line and function are not kept in HeldMessage, so only the category is passed on.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

QString GuiStartGuard::failureLine(const QString &display, const QString &waylandDisplay)
{
    if (display.isEmpty() && waylandDisplay.isEmpty())
        return QStringLiteral("Scrivlet needs a graphical session: neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set.");
    // DISPLAY is named when both are set: ":0" gives "(DISPLAY=:0)", whatever WAYLAND_DISPLAY
    // holds.
    const QString which = display.isEmpty()
                              ? QStringLiteral("WAYLAND_DISPLAY=%1").arg(waylandDisplay)
                              : QStringLiteral("DISPLAY=%1").arg(display);
    return QStringLiteral("Scrivlet cannot open the display (%1).").arg(which);
}

void GuiStartGuard::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        const QString line =
            failureLine(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
        std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fflush(stderr);
        // Ends the process without destructors or exit handlers, so the held messages are not
        // printed; stderr is flushed by hand just before.
        std::_Exit(1);
    }
    // The category is copied into a QByteArray because the context only lends its pointer for this
    // call.
    g_active->m_held.append({type, QByteArray(context.category), text});
}
