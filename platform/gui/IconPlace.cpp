// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/IconPlace.h"

#include "platform/gui/WorkArea.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// Works out where the tray icon is from what the tray host told, or else from the strips that
// panels leave around a monitor's work area. fromHost() turns a host's point into Qt's
// coordinates, remember() stores one with its work area, and anchor() gives it back while that
// area is unchanged, falling back to hostDefault(). panelAtPointer() and acrossPanel() are
// separate static helpers that turn a pointer or an anchor into a line across a panel.
const QScreen *screenOf(QPoint point)
{
    const QScreen *screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

void IconPlace::remember(QPoint at)
{
    // QPoint::isNull() is true for (0, 0), so that corner cannot be told from no point.
    if (at.isNull())
        return;
    const QScreen *screen = screenOf(at);
    remember(at, screen ? WorkArea::of(*screen) : QRect());
}

void IconPlace::remember(QPoint at, const QRect &workArea)
{
    if (at.isNull())
        return;
    // Point and area are replaced together, as pointWhile() trusts the one only while the other
    // holds.
    m_point = at;
    m_workArea = workArea;
}

QRect IconPlace::pointWhile(const QRect &workArea) const
{
    // A point kept with a work area starting at y 27 is dropped once a taller panel makes it start
    // at 40.
    if (m_point.isNull() || workArea != m_workArea)
        return {};
    return QRect(m_point, QSize(1, 1));
}

QRect IconPlace::anchor() const
{
    if (!m_point.isNull()) {
        const QScreen *at = screenOf(m_point);
        // The area is read just as in remember(), with an empty QRect for no screen, so that the
        // two can compare equal.
        const QRect point = pointWhile(at ? WorkArea::of(*at) : QRect());
        if (!point.isEmpty())
            return point;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // The variable is a colon-separated list: "ubuntu:GNOME" gives two entries, the second of
    // which hostDefault() looks for.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    return hostDefault(desktops, wayland, screen->geometry(), WorkArea::of(*screen));
}

QRect IconPlace::hostDefault(const QStringList &desktops, bool waylandSession, const QRect &screen,
                             const QRect &workArea)
{
    if (!waylandSession && !desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return {};
    // Trays sit at the right end of a horizontal panel and at the bottom of a
    // vertical one; the panel is the strip the work area leaves (GNOME's top
    // bar, waybar, Plasma's bottom panel), a top one first.
    const int top = workArea.top() - screen.top();
    // QRect's bottom() and right() are the last pixel inside, so the difference of two such edges
    // is the strip's thickness, with no correction by one.
    const int bottom = screen.bottom() - workArea.bottom();
    const int left = workArea.left() - screen.left();
    const int right = screen.right() - workArea.right();
    // On a 1920x1080 screen at (0, 0) whose work area starts at y 27, this gives a 27-pixel square
    // at (1893, 0); the + 1 makes up for the inclusive right edge.
    if (top > 0)
        return QRect(screen.right() + 1 - top, screen.top(), top, top);
    if (bottom > 0)
        return QRect(screen.right() + 1 - bottom, workArea.bottom() + 1, bottom, bottom);
    if (right > 0)
        return QRect(workArea.right() + 1, screen.bottom() + 1 - right, right, right);
    if (left > 0)
        return QRect(screen.left(), screen.bottom() + 1 - left, left, left);
    return QRect(screen.right(), screen.top(), 1, 1);
}

QRect IconPlace::panelAtPointer(QPoint pointer, const QRect &screen, const QRect &workArea)
{
    struct Strip
    {
        int thickness;
        // Counted from the strip's inner edge into the work area; negative when the pointer is on
        // the strip itself, which then wins over strips it is not on.
        int distance;
        QRect across;
    };
    const Strip strips[] = {
        {workArea.top() - screen.top(), pointer.y() - workArea.top(),
         QRect(QPoint(pointer.x(), screen.top()), QPoint(pointer.x(), workArea.top() - 1))},
        {screen.bottom() - workArea.bottom(), workArea.bottom() - pointer.y(),
         QRect(QPoint(pointer.x(), workArea.bottom() + 1), QPoint(pointer.x(), screen.bottom()))},
        {workArea.left() - screen.left(), pointer.x() - workArea.left(),
         QRect(QPoint(screen.left(), pointer.y()), QPoint(workArea.left() - 1, pointer.y()))},
        {screen.right() - workArea.right(), workArea.right() - pointer.x(),
         QRect(QPoint(workArea.right() + 1, pointer.y()), QPoint(screen.right(), pointer.y()))},
    };
    const Strip *nearest = nullptr;
    for (const Strip &strip : strips) {
        // Sides without a strip are skipped, and a tie keeps the earlier one in the order top,
        // bottom, left, right. With only a 27-pixel top strip, a pointer at (1700, 60) gives a
        // line one pixel wide from (1700, 0) to (1700, 26).
        if (strip.thickness > 0 && (!nearest || strip.distance < nearest->distance))
            nearest = &strip;
    }
    return nearest ? nearest->across : QRect(pointer, QSize(1, 1));
}

QRect IconPlace::acrossPanel(const QRect &anchor, const QList<QRect> &panels, const QRect &workArea)
{
    const QPoint c = anchor.center();
    // A centre outside the work area is on a reserved strip already, or off this monitor, and
    // needs no change.
    if (!workArea.contains(c))
        return anchor;
    for (const QRect &panel : panels) {
        if (!panel.contains(c))
            continue;
        // A panel at least as wide as tall counts as horizontal. For one at (0, 1036) sized
        // 1920x44 and a centre at (1800, 1058), the line is at (1800, 1036), 1 wide and 44 high.
        if (panel.width() >= panel.height())
            return QRect(c.x(), panel.top(), 1, panel.height());
        return QRect(panel.left(), c.y(), panel.width(), 1);
    }
    return anchor;
}

QPoint IconPlace::fromHost(QPoint given, const QList<Screen> &screens, QPoint pointer)
{
    if (given.isNull())
        return given;
    // As X's pixels: Qt keeps each monitor's origin in them and scales about it.
    QPoint native = given;
    auto nativeScreen = screens.cend();
    for (auto s = screens.cbegin(); s != screens.cend(); ++s) {
        const QPoint origin = s->geometry.topLeft();
        // The monitor's extent in X pixels: the origin as it is, the size multiplied. At ratio 2,
        // a 1920x1080 monitor at (0, 0) covers 3840x2160, so a given (3000, 20) becomes (1500,
        // 10).
        if (QRect(origin, s->geometry.size() * s->ratio).contains(given)) {
            native = origin + (QPointF(given - origin) / s->ratio).toPoint();
            nativeScreen = s;
            break;
        }
    }
    // Equal readings leave nothing to choose: no monitor matched, its ratio is 1, or the point is
    // at its origin. Past this line a monitor was found, so nativeScreen may be dereferenced.
    if (native == given)
        return given;
    const auto qtScreen = std::find_if(screens.cbegin(), screens.cend(), [given](const Screen &s) {
        return s.geometry.contains(given);
    });
    // The given point is on no monitor in Qt's coordinates, like (3000, 20) on a single one 1920
    // wide, so only the converted reading is left.
    if (qtScreen == screens.cend())
        return native;
    const bool givenOnPanel = !qtScreen->workArea.contains(given);
    const bool nativeOnPanel = !nativeScreen->workArea.contains(native);
    // When both readings are on a strip, or neither is, the pointer decides below. For given
    // (1800, 20), converted (900, 10) and a pointer at (905, 12), the distances are 903 and 7, so
    // the converted one wins; a tie keeps the given one.
    if (givenOnPanel != nativeOnPanel)
        return nativeOnPanel ? native : given;
    // The click that sent it was where the pointer is.
    return (pointer - native).manhattanLength() < (pointer - given).manhattanLength() ? native
                                                                                      : given;
}

QPoint IconPlace::fromHost(QPoint given)
{
    const QList<QScreen *> all = QGuiApplication::screens();
    // With every ratio at 1 the two readings are the same, so neither work areas nor the pointer
    // need be read.
    if (given.isNull() || std::all_of(all.cbegin(), all.cend(),
                                      [](const QScreen *s) { return s->devicePixelRatio() == 1; }))
        return given;
    QList<Screen> screens;
    for (const QScreen *s : all)
        screens.append({s->geometry(), s->devicePixelRatio(), WorkArea::of(*s)});
    return fromHost(given, screens, QCursor::pos());
}
