// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/ClickShield.h"
#include "platform/gui/OutsideClickWatcher.h"
#include "platform/gui/X11WindowHints.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

/**
 * A frameless window that hangs below (or above) a status icon and holds
 * one content widget. Transient: closes when another window becomes active.
 * Application-defined: stays until the program closes it.
 */
class Popover final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int behavior READ behaviorValue)

public:
    enum class Behavior { ApplicationDefined = 0, Transient = 1 };

    explicit Popover(QWidget *parent = nullptr);
    ~Popover() override;

    // Takes ownership; the previous content is deleted.
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_content; }
    void setContentSize(const QSize &size);
    QSize contentSize() const { return m_contentSize; }

    void setBehavior(Behavior behavior);
    Behavior behavior() const { return m_behavior; }
    int behaviorValue() const { return int(m_behavior); }

    // anchor in global coordinates; an empty rect places it at the pointer.
    void showRelativeToRect(const QRect &anchor);
    void performClose(QObject *sender);
    bool isShown() const { return isVisible(); }

    // True when the popover closed itself a moment ago and the pointer is
    // where that click was: that click (on the status icon) closed it and
    // must not reopen it. (Asks the X server for the pointer only then.)
    bool closedByThisClick() const;

    // Makes its native window and asks the X server what the first showing
    // would ask, so that the showing does not wait for the answers.
    void warmUp();

signals:
    // The popover was hidden (its content saw its own hide first, after this returns).
    void didClose();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void closeIfStillInactive(quint64 showing);
    // A press anywhere while transient: one outside our windows closes it at once.
    void pressedSomewhere();
    // pointer: where the click that closed it was, for closedByThisClick().
    void closeAsClickedAway(const QPoint &pointer);
    void watchClicks();
    void askSwayToPlace(quint64 showing, int tries);

    QPointer<QWidget> m_content;
    QSize m_contentSize{400, 300};
    Behavior m_behavior = Behavior::Transient;
    QElapsedTimer m_sinceAutoClose;
    // A deactivation counts only for the showing it happened in, and only
    // once that showing was active (a late one from the last showing is old news).
    quint64 m_showing = 0;
    bool m_activeSinceShown = false;
    QPoint m_autoClosePointer;
    QPoint m_placedAt;          // where this showing is meant to be
    QRect m_anchor;             // the icon (or what stands in for it) it was placed at
    bool m_placeBySway = false; // the next paint asks sway to put it where it is meant to be
    OutsideClickWatcher m_clicks;
    std::unique_ptr<ClickShield> m_shield; // only where no click elsewhere reaches us
    ClickShield::Reach m_shieldReach = ClickShield::Reach::None;
    X11WindowHints m_hints;
};
