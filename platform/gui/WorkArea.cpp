// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/WorkArea.h"

#include "platform/base/Logging.h"
#include "platform/gui/SwayIpc.h"
#include "platform/gui/X11Connection.h"
#include "platform/gui/X11Struts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The first work area the window manager sets on the root window.
std::optional<QRect> netWorkArea()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return std::nullopt;
    // Interned once (the process has one X connection): a showing asks for
    // the property alone.
    static const xcb_atom_t atom = internAtom(connection, "_NET_WORKAREA");
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, root, atom, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return std::nullopt;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
}

// The visible workspace on the output at point, as sway's IPC gives it: the
// output without the strips its bars reserve (in sway's layout, which
// XWayland shares).
std::optional<QRect> swayWorkspaceAt(const QPoint &point)
{
    const auto reply = SwayIpc::request(SwayIpc::Message::GetWorkspaces);
    if (!reply)
        return std::nullopt;
    for (const QJsonValue &value : QJsonDocument::fromJson(*reply).array()) {
        const QJsonObject workspace = value.toObject();
        const QJsonObject r = workspace.value(QStringLiteral("rect")).toObject();
        const QRect rect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                         r.value(QStringLiteral("width")).toInt(),
                         r.value(QStringLiteral("height")).toInt());
        if (workspace.value(QStringLiteral("visible")).toBool() && rect.contains(point))
            return rect;
    }
    return std::nullopt;
}

} // namespace

namespace WorkArea {

QRect fromNative(const QRect &native, const QScreen &screen)
{
    return fromNative(native, screen.geometry(), screen.devicePixelRatio());
}

QPoint toNative(const QPoint &point, const QRect &whole, qreal ratio)
{
    const QPoint origin = whole.topLeft();
    return origin + (QPointF(point - origin) * ratio).toPoint();
}

QRect fromNative(const QRect &native, const QRect &whole, qreal ratio)
{
    // Qt scales about each screen's origin, which it keeps in native pixels.
    const QPoint origin = whole.topLeft();
    const auto logical = [&](int value, int from) {
        return from + int((value - from) / ratio);
    };
    const QRect nativeWhole(origin, whole.size() * ratio);
    const QRect part = native & nativeWhole;
    if (part.isEmpty())
        return {};
    return QRect(QPoint(logical(part.left(), origin.x()), logical(part.top(), origin.y())),
                 QPoint(logical(part.right() + 1, origin.x()) - 1,
                        logical(part.bottom() + 1, origin.y()) - 1));
}

QRect of(const QScreen &screen)
{
    QRect area = screen.availableGeometry();
    const QRect whole = screen.geometry();
    const QRect native(whole.topLeft(), whole.size() * screen.devicePixelRatio());
    const auto reserved = X11Struts::read();
    if (reserved && !reserved->struts.empty()) {
        // The panels' strips that reach into this monitor, and no other's.
        const QRect here = fromNative(X11Struts::apply(native, *reserved), screen);
        if (!here.isEmpty())
            area &= here;
    } else if (const auto x11 = netWorkArea()) {
        // One work area for the whole X screen (no panel says what it holds,
        // as GNOME's top bar): its part on this monitor.
        const QRect here = fromNative(*x11, screen);
        if (!here.isEmpty())
            area &= here;
    }
    // sway's layout is XWayland's: the X server's pixels.
    if (const auto sway = swayWorkspaceAt(native.center())) {
        const QRect here = fromNative(*sway, screen);
        if (!here.isEmpty())
            area &= here;
    }
    if (area != screen.availableGeometry())
        qCDebug(lcTray) << "work area" << area << "where Qt says" << screen.availableGeometry();
    return area.isEmpty() ? whole : area;
}

} // namespace WorkArea
