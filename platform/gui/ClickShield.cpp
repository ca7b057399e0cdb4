// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/ClickShield.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Tiles an area around a hole with clear windows and reports a mouse press on one through
// pressed(). needed() reads the session and says what has to be covered; cover() takes the
// rectangles, has piecesAround() and stripsAround() do the geometry, then creates, moves or hides
// one window for each piece. The windows are made on first use and kept for later calls, as
// uncover() only hides them.
ClickShield::ClickShield(QObject *parent)
    : QObject(parent)
{}

ClickShield::~ClickShield() = default;

ClickShield::Reach ClickShield::needed()
{
    return reachFor(QGuiApplication::platformName(),
                    qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"),
                    qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

ClickShield::Reach ClickShield::reachFor(const QString &platform, bool wayland,
                                         const QString &desktops)
{
    // The xcb platform in a Wayland session means running through XWayland; on plain X11 or as a
    // native Wayland client no shield is used.
    if (!wayland || platform != QLatin1String("xcb"))
        return Reach::None;
    // The variable is a colon-separated list: "ubuntu:GNOME" matches GNOME, which is looked for
    // before KDE.
    const QStringList names = desktops.split(u':');
    if (names.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return Reach::AllButHole;
    if (names.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return Reach::Panels;
    return Reach::None;
}

std::array<QRect, 4> ClickShield::stripsAround(const QRect &hole, const QRect &area)
{
    // Clipped first, so a hole reaching past the area cannot push a strip outside it. With no
    // overlap the whole area becomes the first strip.
    const QRect h = hole & area;
    if (h.isEmpty())
        return {area, QRect(), QRect(), QRect()};
    // QRect corners are inclusive, hence the steps of one: strips meet without overlapping. For
    // area 0,0 100x100 and hole 20,30 40x10, the top takes rows 0 to 29, the bottom 40 to 99, and
    // between them the left takes columns 0 to 19 and the right 60 to 99.
    std::array<QRect, 4> strips{
        QRect(QPoint(area.left(), area.top()), QPoint(area.right(), h.top() - 1)),
        QRect(QPoint(area.left(), h.bottom() + 1), QPoint(area.right(), area.bottom())),
        QRect(QPoint(area.left(), h.top()), QPoint(h.left() - 1, h.bottom())),
        QRect(QPoint(h.right() + 1, h.top()), QPoint(area.right(), h.bottom()))};
    for (QRect &strip : strips) {
        if (strip.isEmpty())
            strip = QRect();
    }
    return strips;
}

std::array<QRect, 5> ClickShield::piecesAround(const QRect &hole, const QRect &area,
                                               std::optional<QPoint> keepOpen)
{
    const std::array<QRect, 4> strips = stripsAround(hole, area);
    std::array<QRect, 5> pieces{strips[0], strips[1], strips[2], strips[3], QRect()};
    // The strips do not overlap, so at most one holds the point; one spare slot is enough and the
    // loop can stop there.
    for (size_t i = 0; keepOpen && i < strips.size(); ++i) {
        const QRect strip = strips[i];
        if (!strip.contains(*keepOpen))
            continue;
        // Across a horizontal strip the square runs from its top to its
        // bottom; along a vertical one from its left to its right.
        const bool horizontal = strip.width() >= strip.height();
        const int thickness = horizontal ? strip.height() : strip.width();
        // For a bar 0,0 1920x32 and a point at x 1000, the square spans 984 to 1015, leaving 0 to
        // 983 and 1016 to 1919.
        const QPoint start = horizontal ? QPoint(keepOpen->x() - thickness / 2, strip.top())
                                        : QPoint(strip.left(), keepOpen->y() - thickness / 2);
        const QRect square(start, QSize(thickness, thickness));
        const QRect before = horizontal
                                 ? QRect(strip.topLeft(), QPoint(square.left() - 1, strip.bottom()))
                                 : QRect(strip.topLeft(), QPoint(strip.right(), square.top() - 1));
        const QRect after =
            horizontal ? QRect(QPoint(square.right() + 1, strip.top()), strip.bottomRight())
                       : QRect(QPoint(strip.left(), square.bottom() + 1), strip.bottomRight());
        // Near an end of the strip the square sticks out and one piece is empty. That is tested
        // before intersecting, because QRect's & reads inverted corners as if they were swapped.
        pieces[i] = before.isEmpty() ? QRect() : before & strip;
        pieces[4] = after.isEmpty() ? QRect() : after & strip;
        break;
    }
    return pieces;
}

void ClickShield::cover(const QRect &hole, const QRect &area, std::optional<QPoint> keepOpen)
{
    QRect covered = area;
    if (covered.isEmpty()) {
        for (const QScreen *screen : QGuiApplication::screens())
            covered |= screen->geometry();
    }
    const std::array<QRect, 5> strips = piecesAround(hole, covered, keepOpen);
    for (size_t i = 0; i < strips.size(); ++i) {
        // A window left from an earlier call may still be showing here, so it is hidden, not just
        // skipped.
        if (strips[i].isEmpty()) {
            if (m_strips[i])
                m_strips[i]->hide();
            continue;
        }
        if (!m_strips[i]) {
            // Unmanaged, so above the shell's top bar, and never focused.
            auto strip = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                                Qt::X11BypassWindowManagerHint |
                                                                Qt::WindowDoesNotAcceptFocus);
            strip->setObjectName(QStringLiteral("clickShield"));
            strip->setAttribute(Qt::WA_TranslucentBackground);
            strip->setAttribute(Qt::WA_ShowWithoutActivating);
            strip->installEventFilter(this);
            m_strips[i] = std::move(strip);
        }
        m_strips[i]->setGeometry(strips[i]);
        m_strips[i]->show();
    }
    // Set even when the hole fills the area and no strip is shown.
    m_covering = true;
}

void ClickShield::uncover()
{
    for (const auto &strip : m_strips) {
        if (strip)
            strip->hide();
    }
    m_covering = false;
}

bool ClickShield::eventFilter(QObject *watched, QEvent *event)
{
    // A press that arrives after uncover() is not reported; it takes the ordinary path.
    if (event->type() == QEvent::MouseButtonPress && m_covering) {
        emit pressed();
        return true; // it ends here
    }
    return QObject::eventFilter(watched, event);
}
