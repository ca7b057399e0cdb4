// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>

#include <array>
#include <memory>

class QWidget;

/**
 * Catches a click anywhere outside a window where nothing else can tell of
 * it: under GNOME Shell and sway on Wayland, XWayland sees no pointer and no
 * clicks over the top bar or waybar, the desktop or Wayland windows, and
 * clicking the bars moves no focus. Four clear, unmanaged windows tile the
 * screens around the window (both stack unmanaged X windows above their
 * bars); a press on one is reported and goes no further, so the click that
 * closes the note does not also reach what was under it.
 */
class ClickShield final : public QObject
{
    Q_OBJECT

public:
    explicit ClickShield(QObject *parent = nullptr);
    ~ClickShield() override;

    // True where a shield is needed: GNOME Shell on Wayland. Not under sway,
    // which sends presses inside the hole to the shield too (sway 1.7): there
    // a click on the desktop or a window closes the note by the focus it
    // moves, a click on waybar does not.
    static bool isNeeded();

    // Covers every screen but hole (global coordinates) until uncover().
    void cover(const QRect &hole);
    void uncover();
    bool isCovering() const { return m_covering; }

    // The strips around hole within area, in the order top, bottom, left, right;
    // empty rectangles where hole touches area's edge.
    static std::array<QRect, 4> stripsAround(const QRect &hole, const QRect &area);

signals:
    void pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<std::unique_ptr<QWidget>, 4> m_strips;
    bool m_covering = false;
};
