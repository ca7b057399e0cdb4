// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/TrayStatusItem.h"

#include "platform/base/Logging.h"
#include "platform/gui/DBusMenuExporter.h"
#include "platform/gui/PanelPlacement.h"
#include "platform/gui/StatusNotifierItem.h"
#include "platform/gui/WorkArea.h"

#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kMenuGap = 1;
constexpr int kShownMs = 20000; // long enough to read a message twice

// The icon theme folder that holds name, for hosts that look it up themselves.
QString themeFolderOf(const QString &name)
{
    if (name.isEmpty())
        return {};
    for (const QString &root : QIcon::themeSearchPaths()) {
        if (QFileInfo::exists(root + QStringLiteral("/hicolor/symbolic/apps/") + name +
                              QStringLiteral(".svg")))
            return QDir(root).absolutePath();
    }
    return {};
}
} // namespace

TrayStatusItem::TrayStatusItem(QDBusConnection bus, QObject *parent)
    : StatusItem(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_watcher.setConnection(m_bus);
    m_watcher.addWatchedService(kWatcherService);
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayStatusItem::watcherAppeared);
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &TrayStatusItem::watcherLeft);
    // A host that starts after its watcher (or a second one) says so here.
    m_bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                  QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
}

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setImage(const QIcon &icon, const QString &themeName, const QString &toolTip)
{
    m_icon = icon;
    m_themeName = themeName;
    m_toolTip = toolTip;
    applyImage();
}

void TrayStatusItem::applyImage()
{
    if (m_embedded) {
        m_embedded->setIcon(m_icon);
        m_embedded->setToolTip(m_toolTip);
    }
    if (m_item) {
        m_item->setIcon(m_icon, m_themeName, themeFolderOf(m_themeName));
        m_item->setTitle(m_toolTip);
    }
}

void TrayStatusItem::setMenu(QMenu *menu)
{
    m_menu = menu;
    publishMenu();
}

void TrayStatusItem::publishMenu()
{
    // Only beside a StatusNotifierItem: an XEmbed tray has us pop the menu up.
    m_menuExporter.reset();
    if (m_item && m_menu)
        m_menuExporter = std::make_unique<DBusMenuExporter>(m_menu, m_bus);
}

void TrayStatusItem::show()
{
    m_shown = true;
    const auto *bus = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (bus && bus->isServiceRegistered(kWatcherService))
        watcherAppeared();
    else
        showEmbedded(true);
}

void TrayStatusItem::watcherAppeared()
{
    if (!m_shown)
        return;
    if (!m_item) {
        m_item = std::make_unique<StatusNotifierItem>(QStringLiteral("scrivlet"),
                                                      DBusMenuExporter::objectPath(), m_bus);
        connect(m_item.get(), &StatusNotifierItem::activated, this,
                [this](QPoint at) { hostClicked(at, Click::Left); });
        connect(m_item.get(), &StatusNotifierItem::contextMenuRequested, this,
                [this](QPoint at) { hostClicked(at, Click::Right); });
        applyImage();
        publishMenu();
    }
    qCDebug(lcTray) << "status notifier watcher present: icon" << m_item->serviceName();
    m_item->registerWithWatcher();
    askWhetherHostIsThere();
}

void TrayStatusItem::askWhetherHostIsThere()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *watch = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        const bool there = reply.type() == QDBusMessage::ReplyMessage &&
                           !reply.arguments().isEmpty() &&
                           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
        if (there)
            hostRegistered();
        else if (!m_hostThere)
            showEmbedded(true); // a watcher no panel reads: keep to the XEmbed tray
    });
}

void TrayStatusItem::hostRegistered()
{
    m_hostThere = true;
    showEmbedded(false);
}

void TrayStatusItem::watcherLeft()
{
    qCDebug(lcTray) << "status notifier watcher left";
    m_hostThere = false;
    m_iconPlace.forget();
    if (m_shown)
        showEmbedded(true);
}

void TrayStatusItem::showEmbedded(bool shown)
{
    // Where the icon is, for whoever sees two panels and one icon (or none).
    qCDebug(lcTray) << (shown
                            ? "the icon goes to the XEmbed tray"
                            : "the icon goes to the status notifier host, not to the XEmbed tray");
    if (!shown) {
        if (m_embedded)
            m_embedded->hide();
        return;
    }
    if (!m_embedded) {
        m_embedded = std::make_unique<QSystemTrayIcon>();
        connect(m_embedded.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    switch (reason) {
                    case QSystemTrayIcon::Trigger:
                    case QSystemTrayIcon::DoubleClick:
                        // On an XEmbed tray the second press of a quick pair arrives
                        // only as DoubleClick: a click like any other (open, then close).
                        emit clicked(Click::Left);
                        break;
                    case QSystemTrayIcon::Context: emit clicked(Click::Right); break;
                    default: break;
                    }
                });
        applyImage();
    }
    // Qt docks the icon by itself once a tray appears; say so once.
    if (!m_saidNoTray && !QSystemTrayIcon::isSystemTrayAvailable()) {
        m_saidNoTray = true;
        qCWarning(lcTray) << "No system tray is running yet; the Scrivlet icon will appear when "
                             "one starts.";
    }
    m_embedded->show();
}

void TrayStatusItem::hostClicked(QPoint at, Click click)
{
    // Some hosts send 0,0 when they do not know, waybar a point in the icon:
    // neither is a place on screen (the item gives those as null points).
    const QPoint inQt = IconPlace::fromHost(at);
    if (inQt != at)
        qCDebug(lcTray) << "the host's point" << at << "is" << inQt << "in Qt's pixels";
    m_iconPlace.remember(inQt);
    emit clicked(click);
}

bool TrayStatusItem::isDocked() const
{
    if (m_hostThere)
        return true;
    if (!m_embedded || !m_embedded->isVisible())
        return false;
    // Until the tray has taken the icon in, Qt gives its own window's place:
    // the screen's origin, where no tray puts an icon (an icon truly there is
    // taken as docked when the wait for it ends).
    const QRect rect = m_embedded->geometry();
    return rect.isValid() && !rect.isEmpty() && !rect.topLeft().isNull();
}

QRect TrayStatusItem::buttonBounds() const
{
    if (m_embedded && m_embedded->isVisible()) {
        const QRect rect = m_embedded->geometry();
        if (rect.isValid() && !rect.isEmpty())
            return rect;
    }
    return m_iconPlace.anchor();
}

void TrayStatusItem::popUpStatusItemMenu(QMenu *menu)
{
    if (!menu)
        return;
    const QRect bounds = buttonBounds();
    QRect anchor = bounds.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : bounds;
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        menu->popup(anchor.topLeft());
        return;
    }
    menu->ensurePolished();
    const QSize size = menu->sizeHint();
    const QRect area = screen->geometry();
    const QRect available = WorkArea::of(*screen);
    if (bounds.isEmpty())
        anchor = IconPlace::panelAtPointer(anchor.topLeft(), area, available);
    QPoint at = PanelPlacement::place(anchor, size, available, area, kMenuGap);
    // Beside the icon, from its corner, as menus hang: not centred on it.
    const Qt::Edge edge = PanelPlacement::panelEdge(anchor, area, available);
    if (edge == Qt::TopEdge || edge == Qt::BottomEdge)
        at.setX(std::clamp(anchor.left(), area.left(), area.right() + 1 - size.width()));
    menu->popup(at);
}

void TrayStatusItem::showMessage(const QString &title, const QString &text)
{
    if (m_embedded && m_embedded->isVisible()) {
        m_embedded->showMessage(title, text, QSystemTrayIcon::Warning, kShownMs);
        return;
    }
    notify(title, text);
}

bool TrayStatusItem::isInTray() const
{
    // A registered host draws our item; else an XEmbed tray manager docks the icon.
    return m_hostThere || (m_embedded && QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayStatusItem::notify(const QString &title, const QString &text)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << 0u << m_themeName << title << text
         << QStringList() << QVariantMap() << kShownMs;
    auto *watch = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [text](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        if (done->isError())
            qCWarning(lcTray).noquote() << "No notification service to show:" << text;
    });
}
