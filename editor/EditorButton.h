// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

// The editor's small round buttons: note circles, the pin and the menu.
// alphaValue is the button's opacity, readable by tests.
class EditorButton final : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(qreal alphaValue READ alphaValue WRITE setAlphaValue)

public:
    enum class Glyph { Circle, Pin, Menu };

    explicit EditorButton(QWidget *parent = nullptr);

    void setGlyph(Glyph glyph);
    Glyph glyph() const { return m_glyph; }
    qreal alphaValue() const { return m_alpha; }
    void setAlphaValue(qreal alpha);

    QSize sizeHint() const override;

protected:
    // Its shortcut clicks at once: Qt's animated click comes 100 ms later,
    // and what is typed right after Ctrl+2 went into the note being left.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph = Glyph::Circle;
    qreal m_alpha = 1.0;
};
