// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QShortcutEvent>

EditorButton::EditorButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Tab reaches it and Space presses it; a click or its Ctrl+digit shortcut
    // leaves the focus in the text.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void EditorButton::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    update();
}

void EditorButton::setAlphaValue(qreal alpha)
{
    if (qFuzzyCompare(m_alpha, alpha))
        return;
    m_alpha = alpha;
    update();
}

bool EditorButton::event(QEvent *event)
{
    // (A button gets shortcut events of its own shortcut only.)
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        click();
        return true;
    }
    return QAbstractButton::event(event);
}

QSize EditorButton::sizeHint() const
{
    return {18, 18};
}

void EditorButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_alpha);
    const QColor ink = palette().color(QPalette::WindowText);
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    switch (m_glyph) {
    case Glyph::Circle:
        // Pressed, the dot fades toward the bar: darkening the ink would
        // leave black ink (any light theme's) unchanged.
        if (isDown())
            painter.setOpacity(m_alpha * 0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(box.adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22));
        break;
    case Glyph::Pin: {
        // A push pin: round head, short needle.
        painter.setPen(QPen(ink, side * 0.1, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(ink);
        const QPointF head(box.center().x(), box.top() + side * 0.35);
        painter.drawEllipse(head, side * 0.2, side * 0.2);
        painter.drawLine(head, QPointF(head.x(), box.bottom() - side * 0.12));
        break;
    }
    case Glyph::Menu:
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        for (int i = -1; i <= 1; ++i)
            painter.drawEllipse(box.center() + QPointF(i * side * 0.28, 0), side * 0.09,
                                side * 0.09);
        break;
    }
    if (hasFocus()) {
        // Where the keyboard is, in full strength whatever the button's alpha.
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}
