// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/Popover.h"

#include "platform/base/Logging.h"
#include "platform/gui/AccessibleWindowRole.h"
#include "platform/gui/IconPlace.h"
#include "platform/gui/PanelPlacement.h"
#include "platform/gui/SwayIpc.h"
#include "platform/gui/WorkArea.h"
#include "platform/gui/X11Docks.h"
#include "platform/gui/X11WindowHints.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int kGap = 2;
constexpr int kReopenGuardMs = 500;
constexpr int kSameClickDistance = 6;
constexpr int kSwayTries = 20;
constexpr int kSwayRetryMs = 10;
} // namespace

Popover::Popover(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("popover"));
    setWindowTitle(tr("Scrivlet Note"));
    AccessibleWindowRole::set(*this, QAccessible::Window);
    connect(&m_clicks, &OutsideClickWatcher::pressed, this, &Popover::pressedSomewhere);
    m_shieldReach = ClickShield::needed();
    if (m_shieldReach != ClickShield::Reach::None) {
        m_shield = std::make_unique<ClickShield>();
        connect(m_shield.get(), &ClickShield::pressed, this, [this] {
            qCDebug(lcTray) << "a press on the click shield closes the note";
            closeAsClickedAway(QCursor::pos());
        });
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1); // room for the border
    layout->setSpacing(0);
}

Popover::~Popover() = default;

void Popover::setBehavior(Behavior behavior)
{
    m_behavior = behavior;
    watchClicks();
}

void Popover::watchClicks()
{
    // Only a transient popover on screen listens; otherwise nothing runs.
    const bool listen = m_behavior == Behavior::Transient && isVisible();
    if (listen)
        m_clicks.start();
    else
        m_clicks.stop();
    const QScreen *onScreen = screen();
    if (listen && m_shield && m_shieldReach == ClickShield::Reach::Panels && onScreen)
        m_shield->cover(WorkArea::of(*onScreen), onScreen->geometry(), m_anchor.center());
    else if (listen && m_shield)
        m_shield->cover(frameGeometry());
    else if (m_shield)
        m_shield->uncover();
    if (m_shield)
        qCDebug(lcTray) << "click shield" << (m_shield->isCovering() ? "up around" : "down")
                        << frameGeometry();
}

void Popover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchClicks();
}

void Popover::setContentWidget(QWidget *content)
{
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void Popover::setContentSize(const QSize &size)
{
    m_contentSize = size;
    setFixedSize(size.expandedTo(minimumSizeHint()));
}

void Popover::showRelativeToRect(const QRect &anchor)
{
    QRect target = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    QScreen *screen = QGuiApplication::screenAt(target.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? WorkArea::of(*screen) : QRect(0, 0, 1920, 1080);
    const QRect whole = screen ? screen->geometry() : available;
    if (anchor.isEmpty())
        target = IconPlace::panelAtPointer(target.topLeft(), whole, available);
    if (screen && available.contains(target.center())) {
        // No strip there: a panel that hides itself, shown while clicked.
        QList<QRect> panels;
        for (const QRect &native : X11Docks::read())
            panels.append(WorkArea::fromNative(native, *screen));
        target = IconPlace::acrossPanel(target, panels, available);
    }
    m_anchor = target;
    // Placed by the size it will have: the content's least (a stored size of
    // 0) and no more than the work area (a custom size taller than the
    // screen put the note buttons and the end of the note out of reach).
    const QSize size = m_contentSize.expandedTo(minimumSizeHint()).boundedTo(available.size());
    setFixedSize(size);
    m_placedAt = PanelPlacement::place(target, size, available, whole, kGap);
    move(m_placedAt);
    // sway centres every floating X11 window it manages, wherever it asks to
    // be; it moves one where its IPC says, once the window is there.
    m_placeBySway = SwayIpc::available();
    ++m_showing;
    m_activeSinceShown = false;
    m_hints.skipTaskbarAndPager(this);
    show();
    raise();
    activateWindow();
}

void Popover::performClose(QObject *sender)
{
    Q_UNUSED(sender)
    if (isVisible())
        hide();
}

bool Popover::closedByThisClick() const
{
    return m_sinceAutoClose.isValid() && m_sinceAutoClose.elapsed() < kReopenGuardMs &&
           (QCursor::pos() - m_autoClosePointer).manhattanLength() <= kSameClickDistance;
}

void Popover::warmUp()
{
    (void)winId();
    m_hints.prepare();
    m_clicks.prepare();
}

void Popover::hideEvent(QHideEvent *event)
{
    m_clicks.stop();
    if (m_shield)
        m_shield->uncover();
    QWidget::hideEvent(event);
    emit didClose();
}

bool Popover::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        m_activeSinceShown = true;
    if (event->type() == QEvent::WindowDeactivate && m_behavior == Behavior::Transient &&
        isVisible() && m_activeSinceShown) {
        // Let activation settle first: our own menu popping up is not "elsewhere".
        QTimer::singleShot(0, this, [this, showing = m_showing] { closeIfStillInactive(showing); });
    }
    return QWidget::event(event);
}

void Popover::closeIfStillInactive(quint64 showing)
{
    if (showing != m_showing || !isVisible() || isActiveWindow() ||
        m_behavior != Behavior::Transient)
        return;
    if (QApplication::activePopupWidget())
        return;
    qCDebug(lcTray) << "another window is active; the note closes";
    closeAsClickedAway(QCursor::pos());
}

void Popover::pressedSomewhere()
{
    if (!isVisible() || m_behavior != Behavior::Transient || QApplication::activePopupWidget())
        return;
    // A press in one of our own windows (the note, its menu, a dialog, the
    // XEmbed icon) is not elsewhere; the window it is in decides.
    const QPoint at = QCursor::pos();
    if (QGuiApplication::topLevelAt(at))
        return;
    qCDebug(lcTray) << "a press outside our windows at" << at << "closes the note";
    closeAsClickedAway(at);
}

void Popover::closeAsClickedAway(const QPoint &pointer)
{
    m_sinceAutoClose.start();
    m_autoClosePointer = pointer;
    hide();
}

void Popover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        performClose(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::askSwayToPlace(quint64 showing, int tries)
{
    if (showing != m_showing || !isVisible())
        return;
    // sway knows the window a moment after Qt first draws it, and places it
    // in its layout, which is XWayland's pixels.
    const QScreen *onScreen = screen();
    const QPoint at = onScreen ? WorkArea::toNative(m_placedAt, onScreen->geometry(),
                                                    onScreen->devicePixelRatio())
                               : m_placedAt;
    const QByteArray command =
        QStringLiteral("[pid=%1 title=\"^%2$\"] move absolute position %3 %4")
            .arg(QCoreApplication::applicationPid())
            .arg(windowTitle())
            .arg(at.x())
            .arg(at.y())
            .toUtf8();
    const auto reply = SwayIpc::request(SwayIpc::Message::RunCommand, command);
    if (reply && reply->contains("\"success\": true")) {
        qCDebug(lcTray) << "sway moved the note to" << at << "on try" << kSwayTries + 1 - tries;
        return;
    }
    if (!reply || tries <= 1) {
        qCDebug(lcTray) << "sway did not move the note:" << reply.value_or(QByteArray());
        return;
    }
    QTimer::singleShot(kSwayRetryMs, this,
                       [this, showing, tries] { askSwayToPlace(showing, tries - 1); });
}

void Popover::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (std::exchange(m_placeBySway, false))
        askSwayToPlace(m_showing, kSwayTries);
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
