// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/X11Docks.h"

#include "platform/gui/X11Connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Finds the dock windows in three rounds: the root window's client list, each client's types, then
// the size and place of each dock. In the last two rounds every request is sent before a reply is
// awaited, so the wait does not grow by a round trip per window. The cookies lie in vectors
// parallel to the windows they ask about, and the shared index is what ties a reply to its window.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Serves window ids as well as atoms, both being 32 bits wide. The length is in bytes: 16 bytes
// give four values. A property that is not set has format 0 and gives an empty list.
std::vector<xcb_atom_t> atoms(xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    return std::vector<xcb_atom_t>(values, values + xcb_get_property_value_length(reply) / 4);
}

} // namespace

namespace X11Docks {

QList<QRect> read()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return {};
    static const xcb_atom_t clientList = internAtom(connection, "_NET_CLIENT_LIST");
    static const xcb_atom_t windowType = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t dock = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    if (dock == XCB_ATOM_NONE)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Reply<xcb_get_property_reply_t> list(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096),
            nullptr),
        &std::free);
    const std::vector<xcb_atom_t> clients = atoms(list.get());
    // One pipelined batch for the types, one for the docks' places.
    std::vector<xcb_get_property_cookie_t> types;
    for (xcb_window_t window : clients)
        types.push_back(xcb_get_property(connection, 0, window, windowType, XCB_ATOM_ATOM, 0, 16));
    std::vector<xcb_window_t> docks;
    for (size_t i = 0; i < clients.size(); ++i) {
        // A client may close after the list was read; its reply is then null, it has no kinds and
        // is passed over.
        const Reply<xcb_get_property_reply_t> type(
            xcb_get_property_reply(connection, types[i], nullptr), &std::free);
        const std::vector<xcb_atom_t> kinds = atoms(type.get());
        if (std::find(kinds.cbegin(), kinds.cend(), dock) != kinds.cend())
            docks.push_back(clients[i]);
    }
    std::vector<xcb_get_geometry_cookie_t> sizes;
    std::vector<xcb_translate_coordinates_cookie_t> places;
    for (xcb_window_t window : docks) {
        sizes.push_back(xcb_get_geometry(connection, window));
        // A window's own x and y are relative to its parent, which may be a window manager's
        // frame, so its corner 0,0 is translated to the root instead.
        places.push_back(xcb_translate_coordinates(connection, window, root, 0, 0));
    }
    QList<QRect> rects;
    for (size_t i = 0; i < docks.size(); ++i) {
        const Reply<xcb_get_geometry_reply_t> size(
            xcb_get_geometry_reply(connection, sizes[i], nullptr), &std::free);
        const Reply<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(connection, places[i], nullptr), &std::free);
        if (size && place && size->width > 0 && size->height > 0)
            rects.append(QRect(place->dst_x, place->dst_y, size->width, size->height));
    }
    return rects;
}

} // namespace X11Docks
