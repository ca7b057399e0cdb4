// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/PanelPlacement.h"

#include <algorithm>

namespace PanelPlacement {

Qt::Edge panelEdge(const QRect &anchor, const QRect &screen, const QRect &available)
{
    // Beyond the work area: in a panel's strip, which the panel sits on.
    if (available.isValid() && !available.contains(anchor.center())) {
        const QPoint c = anchor.center();
        if (c.y() < available.top())
            return Qt::TopEdge;
        if (c.y() > available.bottom())
            return Qt::BottomEdge;
        if (c.x() < available.left())
            return Qt::LeftEdge;
        return Qt::RightEdge;
    }
    // From the anchor's sides, not its centre: a line across a panel that
    // hides itself touches the panel's screen edge, also near a corner.
    const int distances[] = {anchor.top() - screen.top(), screen.bottom() - anchor.bottom(),
                             anchor.left() - screen.left(), screen.right() - anchor.right()};
    const Qt::Edge edges[] = {Qt::TopEdge, Qt::BottomEdge, Qt::LeftEdge, Qt::RightEdge};
    // Ties go to the top and bottom: most panels are horizontal.
    return edges[std::min_element(std::begin(distances), std::end(distances)) -
                 std::begin(distances)];
}

QPoint place(const QRect &anchor, const QSize &size, const QRect &available, const QRect &screen,
             int gap)
{
    int x = anchor.center().x() - size.width() / 2;
    int y = anchor.center().y() - size.height() / 2;
    switch (panelEdge(anchor, screen, available)) {
    case Qt::TopEdge: y = std::max(anchor.bottom() + 1 + gap, available.top()); break;
    case Qt::BottomEdge:
        y = std::min(anchor.top() - gap, available.bottom() + 1) - size.height();
        break;
    case Qt::LeftEdge: x = std::max(anchor.right() + 1 + gap, available.left()); break;
    case Qt::RightEdge:
        x = std::min(anchor.left() - gap, available.right() + 1) - size.width();
        break;
    }
    // Inside the work area, however large the window or odd the anchor.
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(),
                   std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace PanelPlacement
