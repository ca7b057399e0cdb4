// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>

#include <array>
#include <memory>
#include <optional>

class QWidget;

/**
 * Catches a click anywhere outside a window where nothing else can tell of
 * it: under GNOME Shell and sway on Wayland, XWayland sees no pointer and no
 * clicks over the top bar or waybar, the desktop or Wayland windows, and
 * clicking the bars moves no focus; under KWin on Wayland clicking the panel
 * moves none. Four clear, unmanaged windows tile the screens around the
 * window, or a screen around its work area (the compositors stack unmanaged
 * X windows above their bars); a press on one is reported and goes no
 * further, so the click that closes the note does not also reach what was
 * under it.
 */
class ClickShield final : public QObject
{
    Q_OBJECT

public:
    explicit ClickShield(QObject *parent = nullptr);
    ~ClickShield() override;

    // What a shield covers on this desktop: under GNOME Shell on Wayland
    // everything but the note. Under KWin on Wayland only the panels (the
    // screen outside its work area): a click on the desktop or a window
    // moves the focus there, which closes the note, and reaches what it was
    // meant for. Nothing elsewhere, sway included, which sends presses inside
    // the hole to the shield too (sway 1.7): there a click on the desktop or
    // a window closes the note by the focus it moves, a click on waybar does
    // not.
    enum class Reach { None, AllButHole, Panels };
    static Reach needed();
    // The same from Qt's platform name, whether the session is Wayland and
    // XDG_CURRENT_DESKTOP.
    static Reach reachFor(const QString &platform, bool wayland, const QString &desktops);

    // Covers area (every screen when empty) but hole (global coordinates)
    // until uncover(). A strip that keepOpen lies on keeps a square as thick
    // as the strip open around it: the icon the note belongs to takes its own
    // clicks (a right click opens the panel's menu).
    void cover(const QRect &hole, const QRect &area = QRect(),
               std::optional<QPoint> keepOpen = std::nullopt);
    void uncover();
    bool isCovering() const { return m_covering; }

    // The strips around hole within area, in the order top, bottom, left, right;
    // empty rectangles where hole touches area's edge.
    static std::array<QRect, 4> stripsAround(const QRect &hole, const QRect &area);
    // The same, with the square at keepOpen cut out of the strip it lies on:
    // that strip is the first piece, the rest of it the fifth.
    static std::array<QRect, 5> piecesAround(const QRect &hole, const QRect &area,
                                             std::optional<QPoint> keepOpen);

signals:
    void pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<std::unique_ptr<QWidget>, 5> m_strips;
    bool m_covering = false;
};
