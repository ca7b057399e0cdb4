// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/X11Struts.h"

#include "platform/gui/X11Connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The property's 32-bit values (up to count), or none.
std::vector<quint32> cardinals(Reply reply)
{
    // A property that is not set has format 0, so a window without struts and a failed request
    // both give an empty list.
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    return std::vector<quint32>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

} // namespace

namespace X11Struts {

// Collects the struts of all listed clients, in client list order. No value means there is no
// connection or no client list; a value with an empty list means there are clients, but none
// reserves a strip.
std::optional<Reserved> read()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return std::nullopt;
    // Interned once; a showing then costs the list and one pipelined batch.
    static const xcb_atom_t clientList = internAtom(connection, "_NET_CLIENT_LIST");
    static const xcb_atom_t partial = internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    static const xcb_atom_t plain = internAtom(connection, "_NET_WM_STRUT");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::vector<quint32> clients = cardinals(
        Reply(xcb_get_property_reply(connection,
                                     xcb_get_property(connection, 0, screen->root, clientList,
                                                      XCB_ATOM_WINDOW, 0, 4096),
                                     nullptr),
              &std::free));
    if (clients.empty())
        return std::nullopt;
    // Both properties are asked of each window up front; asking for the plain one only where the
    // partial one is absent would cost another wait.
    std::vector<xcb_get_property_cookie_t> partials;
    std::vector<xcb_get_property_cookie_t> plains;
    for (quint32 window : clients) {
        partials.push_back(
            xcb_get_property(connection, 0, window, partial, XCB_ATOM_CARDINAL, 0, 12));
        plains.push_back(xcb_get_property(connection, 0, window, plain, XCB_ATOM_CARDINAL, 0, 4));
    }
    Reserved reserved{QSize(screen->width_in_pixels, screen->height_in_pixels), {}};
    const quint32 maxX = screen->width_in_pixels - 1u;
    const quint32 maxY = screen->height_in_pixels - 1u;
    for (size_t i = 0; i < clients.size(); ++i) {
        const auto full =
            cardinals(Reply(xcb_get_property_reply(connection, partials[i], nullptr), &std::free));
        // Fetched even when the partial strut suffices, since xcb keeps a reply in memory until it
        // is collected.
        const auto four =
            cardinals(Reply(xcb_get_property_reply(connection, plains[i], nullptr), &std::free));
        Strut strut{};
        // Values 0 to 3 are the depths at the left, right, top and bottom edges; 4 to 11 are the
        // first and last pixel of each strip along its edge, in the same order. The partial strut
        // wins where a window has both.
        if (full.size() >= 12) {
            std::copy_n(full.begin(), 12, strut.begin());
        } else if (four.size() >= 4) {
            // The whole length of each edge.
            strut = {four[0], four[1], four[2], four[3], 0, maxY, 0, maxY, 0, maxX, 0, maxX};
        } else {
            // No strut at all, or the window closed meanwhile.
            continue;
        }
        // Four zero depths reserve nothing. Leaving them out keeps an empty list meaning that no
        // panel reserves space, which WorkArea::of() uses to turn to _NET_WORKAREA.
        if (strut[0] || strut[1] || strut[2] || strut[3])
            reserved.struts.append(strut);
    }
    return reserved;
}

// Depths count from the edges of the root, not of the monitor. On a 3840 wide root, a right strut
// of 60 starts at 3780: a monitor spanning 1920 to 3839 now ends at 3779, while one spanning 0 to
// 1919 is not reached and stays whole. Where several strips lie on one edge the deepest counts;
// they are not added up.
QRect apply(const QRect &monitor, const Reserved &reserved)
{
    const int width = reserved.root.width();
    const int height = reserved.root.height();
    int left = monitor.left();
    int right = monitor.right();
    int top = monitor.top();
    int bottom = monitor.bottom();
    // Both ranges include their last pixel, so sharing a single pixel is enough.
    const auto overlaps = [](int from, int to, int low, int high) {
        return from <= high && to >= low;
    };
    for (const Strut &s : reserved.struts) {
        const auto v = [&s](int i) {
            // Capped at 2^30 so that a huge value stays positive as an int: 0xffffffff would
            // otherwise turn into -1.
            return int(std::min<quint32>(s[size_t(i)], 1u << 30));
        };
        // Each strip is in root pixels from its edge; only one that reaches
        // into the monitor, along and across, takes from it.
        if (v(0) > monitor.left() && overlaps(v(4), v(5), monitor.top(), monitor.bottom()))
            left = std::max(left, v(0));
        if (width - v(1) <= monitor.right() &&
            overlaps(v(6), v(7), monitor.top(), monitor.bottom()))
            right = std::min(right, width - v(1) - 1);
        if (v(2) > monitor.top() && overlaps(v(8), v(9), monitor.left(), monitor.right()))
            top = std::max(top, v(2));
        if (height - v(3) <= monitor.bottom() &&
            overlaps(v(10), v(11), monitor.left(), monitor.right()))
            bottom = std::min(bottom, height - v(3) - 1);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace X11Struts
