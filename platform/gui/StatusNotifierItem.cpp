// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/StatusNotifierItem.h"

#include "platform/base/Logging.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QFile>
#include <QImage>
#include <QtEndian>

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
int g_itemCount = 0;

// The program that owns service on the bus ("" where the bus or /proc cannot tell).
QString programOf(QDBusConnection connection, const QString &service)
{
    const QDBusReply<uint> pid = connection.interface()->servicePid(service);
    if (!pid.isValid())
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readAll().trimmed());
}
} // namespace

StatusNotifierItem::StatusNotifierItem(const QString &id, QDBusObjectPath menuPath,
                                       QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_menuPath(std::move(menuPath))
    , m_connection(std::move(connection))
{
    StatusNotifierTypes::registerTypes();
    // The bus name hosts look for: org.kde.StatusNotifierItem-<pid>-<n>.
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(++g_itemCount);
    if (!m_connection.isConnected())
        return;
    if (!m_connection.registerObject(kItemPath, this,
                                     QDBusConnection::ExportScriptableContents |
                                         QDBusConnection::ExportAllProperties)) {
        qCWarning(lcTray) << "could not publish the status icon:"
                          << m_connection.lastError().message();
        return;
    }
    if (!m_connection.registerService(m_serviceName)) {
        qCWarning(lcTray) << "could not take the bus name" << m_serviceName << ":"
                          << m_connection.lastError().message();
        m_connection.unregisterObject(kItemPath);
        return;
    }
    m_published = true;
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_published)
        return;
    m_connection.unregisterService(m_serviceName);
    m_connection.unregisterObject(kItemPath);
}

void StatusNotifierItem::setIcon(const QIcon &icon, const QString &themeName,
                                 const QString &themePath)
{
    m_pixmaps = pixmapsOf(icon);
    m_iconName = themeName;
    m_iconThemePath = themeName.isEmpty() ? QString() : themePath;
    emit NewIcon();
}

void StatusNotifierItem::setTitle(const QString &title)
{
    m_title = title;
    emit NewTitle();
    emit NewToolTip();
}

void StatusNotifierItem::registerWithWatcher()
{
    if (!m_published)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    const QString program = programOf(m_connection, kWatcherService);
    call << registrationFor(program, m_serviceName);
    auto *watch = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *done) {
        if (done->isError())
            qCWarning(lcTray) << "the status notifier watcher refused the icon:"
                              << done->error().message();
        else
            qCDebug(lcTray) << "icon registered with the status notifier watcher";
        done->deleteLater();
    });
}

SniIconPixmapList StatusNotifierItem::pixmapsOf(const QIcon &icon)
{
    SniIconPixmapList pixmaps;
    for (int side : {16, 22, 24, 32, 48}) {
        const QImage image =
            icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        SniIconPixmap pixmap{image.width(), image.height(), {}};
        pixmap.bytes.resize(qsizetype(image.width()) * image.height() * 4);
        auto *out = reinterpret_cast<quint32 *>(pixmap.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

bool StatusNotifierItem::givesIconRelativePoints(const QString &program)
{
    // waybar's tray passes the click's place inside the icon.
    return program == QLatin1String("waybar");
}

QString StatusNotifierItem::registrationFor(const QString &watcherProgram,
                                            const QString &serviceName)
{
    // GNOME Shell's AppIndicator extension watches an item named by its bus
    // name for that name to appear; when the answer comes after it has read
    // the item's properties, it forgets Id and Menu, fails to read them again
    // and drops the item: an icon with an empty menu that vanishes a second
    // later. It never watches an item named by its path (as libappindicator
    // names them), which it reaches at our unique name.
    if (watcherProgram == QLatin1String("gnome-shell"))
        return kItemPath;
    return serviceName;
}

QPoint StatusNotifierItem::screenPoint(int x, int y)
{
    if (!calledFromDBus())
        return QPoint(x, y);
    const QString caller = message().service();
    auto known = m_relativeCallers.constFind(caller);
    if (known == m_relativeCallers.cend()) {
        // The host's program, by its process: one question to the bus, once.
        const QString program = programOf(connection(), caller);
        known = m_relativeCallers.insert(caller, givesIconRelativePoints(program));
        qCDebug(lcTray) << "tray host" << caller << program
                        << (known.value() ? "gives points in its icon" : "gives screen points");
    }
    return known.value() ? QPoint() : QPoint(x, y);
}

void StatusNotifierItem::Activate(int x, int y)
{
    emit activated(screenPoint(x, y));
}

void StatusNotifierItem::SecondaryActivate(int x, int y)
{
    emit activated(screenPoint(x, y)); // a middle click opens the note too
}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    emit contextMenuRequested(screenPoint(x, y));
}

void StatusNotifierItem::Scroll(int delta, const QString &orientation)
{
    Q_UNUSED(delta)
    Q_UNUSED(orientation)
}
