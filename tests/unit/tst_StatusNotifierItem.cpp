// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/DBusMenuExporter.h"
#include "platform/gui/StatusNotifierItem.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

// Signals of the menu as a host receives them, off the bus.
class HostSignals : public QObject
{
    Q_OBJECT

public:
    // In order of arrival and with both kinds of signal mixed, so tests can check the total count
    // and pick a signal by its position.
    QList<QDBusMessage> received;
    QList<QDBusMessage> named(const QString &member) const
    {
        QList<QDBusMessage> found;
        for (const QDBusMessage &message : received) {
            if (message.member() == member)
                found.append(message);
        }
        return found;
    }

public slots:
    // Taking the whole QDBusMessage lets one slot serve signals with different arguments; QtDBus
    // hands over the message without matching its signature against slot parameters.
    void record(const QDBusMessage &message) { received.append(message); }
};

// The item and its menu as a host reads them: over the bus, from a
// connection of its own, so every value crosses the wire.
class tst_StatusNotifierItem : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each test function and around each data row, so
    // every test starts with a new menu, a new exporter and a new host connection.
    void init();
    void cleanup();
    void menuLayoutAsHostsRead();
    void labels_data();
    void labels();
    void clickedItemTriggersItsAction();
    void changedItemsSendTheirProperties();
    void addedItemUpdatesTheLayout();
    void itemPropertiesAndClicks();
    void registrationForWatcher_data();
    void registrationForWatcher();

private:
    void listen(HostSignals &heard);
    // The service is a parameter here because the item has a bus name of its own, while the menu
    // is reached through the unique name of the session connection.
    QVariant itemProperty(const QString &service, const QString &name);
    QVariant menuProperty(const QString &name);
    QDBusMessage callMenu(const QString &method, const QVariantList &arguments);
    QDBusMessage callItem(const QString &service, const QString &method,
                          const QVariantList &arguments);
    QVariant property(const QString &service, const QString &path, const QString &interface,
                      const QString &name);

    // A placeholder, as QDBusConnection has no default constructor; init() assigns the real
    // connection before a test uses it.
    QDBusConnection m_host = QDBusConnection(QString());
    std::unique_ptr<QMenu> m_menu;
    // Built on the raw pointer held by m_menu. Declared after it, so it is also destroyed before
    // it.
    std::unique_ptr<DBusMenuExporter> m_exporter;
    // Both actions belong to m_menu and are valid only between init() and cleanup(). Their ids on
    // the bus are 1 and 4.
    QAction *m_switch = nullptr;
    QAction *m_windowed = nullptr;
};

void tst_StatusNotifierItem::init()
{
    // A connection under a name of its own gets its own unique bus name, apart from sessionBus(),
    // on which the exporter lives. Calls between the two really go through the bus daemon.
    m_host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
    QVERIFY(m_host.isConnected());
    m_menu = std::make_unique<QMenu>();
    // The order of the entries matters: the tests address them by ids counted from 1 in menu
    // order, separator included. That makes this one 1, the separator 2, the settings entry 3,
    // "Windowed Mode" 4 and "Off" 5.
    m_switch = m_menu->addAction(QStringLiteral("Show Note"));
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("E&instellungen…"));
    m_windowed = m_menu->addAction(QStringLiteral("Windowed Mode"));
    m_windowed->setCheckable(true);
    // Starts checked, so the layout shows toggle-state 1 and the first click must turn it off.
    m_windowed->setChecked(true);
    m_menu->addAction(QStringLiteral("Off"))->setEnabled(false);
    m_exporter = std::make_unique<DBusMenuExporter>(m_menu.get(), QDBusConnection::sessionBus());
    QVERIFY(m_exporter->isRegistered());
}

void tst_StatusNotifierItem::cleanup()
{
    // The exporter goes first, since it was built on the menu's pointer.
    m_exporter.reset();
    m_menu.reset();
    // Frees the name, so that the next init() opens a new connection instead of getting this one
    // back.
    QDBusConnection::disconnectFromBus(QStringLiteral("host"));
}

void tst_StatusNotifierItem::menuLayoutAsHostsRead()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(), QStringLiteral("/MenuBar"),
        QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 asks for the whole tree, and an empty list of names asks for
    // every property.
    call << 0 << -1 << QStringList();
    // Caller and callee share this thread. BlockWithGui keeps an event loop running while it
    // waits, so the exporter can answer; a plain blocking call would hold up the very reply it
    // waits for.
    const QDBusMessage reply = m_host.call(call, QDBus::BlockWithGui);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // A revision number, then one item made of its id, its property map and its children, each
    // child wrapped in a variant.
    QCOMPARE(reply.signature(), QStringLiteral("u(ia{sv}av)"));
    DBusMenuLayoutItem root;
    // A structure arrives as a QDBusArgument still to be unpacked; the stream operator turns it
    // into the tree.
    reply.arguments().at(1).value<QDBusArgument>() >> root;
    QCOMPARE(root.id, 0);
    QCOMPARE(root.properties.value("children-display").toString(), QStringLiteral("submenu"));
    QCOMPARE(root.children.size(), 5);
    QCOMPARE(root.children.at(0).properties.value("label").toString(), QStringLiteral("Show Note"));
    QCOMPARE(root.children.at(1).properties.value("type").toString(), QStringLiteral("separator"));
    const QVariantMap windowed = root.children.at(3).properties;
    QCOMPARE(windowed.value("label").toString(), QStringLiteral("Windowed Mode"));
    QCOMPARE(windowed.value("toggle-type").toString(), QStringLiteral("checkmark"));
    QCOMPARE(windowed.value("toggle-state").toInt(), 1);
    // Compared as a QVariant, not through toBool(): a missing property would also convert to
    // false, but an invalid QVariant doesn't equal QVariant(false).
    QCOMPARE(root.children.at(4).properties.value("enabled"), QVariant(false));
    QVERIFY(!root.children.at(0).properties.contains("enabled")); // the default, left out

    QCOMPARE(menuProperty("Version").toUInt(), 3u);
    QCOMPARE(menuProperty("Status").toString(), QStringLiteral("normal"));
}

void tst_StatusNotifierItem::labels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << "Windowed Mode"
                           << "Windowed Mode";
    // Qt marks the access key with an ampersand, dbusmenu with an underscore, so the one is turned
    // into the other.
    QTest::newRow("mnemonic") << "E&instellungen…"
                              << "E_instellungen…";
    QTest::newRow("literal ampersand") << "Notes && more"
                                       << "Notes & more";
    // A single underscore would be read as an access key mark, so a literal one has to be doubled.
    QTest::newRow("literal underscore") << "note_1"
                                        << "note__1";
    // No character follows that could be the access key, so the mark is dropped.
    QTest::newRow("trailing ampersand") << "odd&"
                                        << "odd";
}

void tst_StatusNotifierItem::labels()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(DBusMenuExporter::labelOf(text), label);
}

void tst_StatusNotifierItem::clickedItemTriggersItsAction()
{
    QSignalSpy triggered(m_switch, &QAction::triggered);
    QSignalSpy toggled(m_windowed, &QAction::toggled);
    // Event takes an id, an event name, a variant and an unsigned timestamp. The QDBusVariant
    // wrapper and the u suffix give the arguments these D-Bus types; a bare string or a signed 0
    // would change the signature of the call.
    const QDBusMessage reply =
        callMenu(QStringLiteral("Event"),
                 {1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(triggered.size(), 1); // it may come while the call is answered
    // Id 4 is the checkable entry, which init() left checked, so one click gives one toggled
    // signal and leaves it unchecked.
    callMenu(QStringLiteral("Event"),
             {4, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    QTRY_COMPARE(toggled.size(), 1);
    QVERIFY(!m_windowed->isChecked());
    // Hovering, a separator, a disabled item and an unknown id do nothing.
    callMenu(QStringLiteral("Event"),
             {1, QStringLiteral("hovered"), QVariant::fromValue(QDBusVariant(0)), 0u});
    callMenu(QStringLiteral("Event"),
             {5, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    callMenu(QStringLiteral("Event"),
             {99, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // Leaves time for a trigger that comes late. The hover above used id 1, so a count still at 1
    // shows that only "clicked" sets off the action.
    QTest::qWait(100);
    QCOMPARE(triggered.size(), 1);
}

void tst_StatusNotifierItem::listen(HostSignals &heard)
{
    for (const char *member : {"LayoutUpdated", "ItemsPropertiesUpdated"}) {
        // Subscribes the host connection to signals sent by the exporter's unique name. Only
        // changes made after this call are heard, so tests call it before they touch the menu.
        QVERIFY(m_host.connect(QDBusConnection::sessionBus().baseService(),
                               QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                               QLatin1String(member), &heard, SLOT(record(QDBusMessage))));
    }
}

void tst_StatusNotifierItem::changedItemsSendTheirProperties()
{
    // GNOME's extension takes a changed label, check or enabled state only
    // from ItemsPropertiesUpdated; a host that reads the layout again still can.
    HostSignals heard;
    listen(heard);
    m_switch->setText(QStringLiteral("Hide Note"));
    m_windowed->setChecked(false); // two changes, one signal
    QTRY_COMPARE(heard.received.size(), 1);
    // The wait above ends as soon as one signal is there; this pause would let a second one show
    // up before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(heard.received.size(), 1);
    QDBusMessage message = heard.received.constFirst();
    QCOMPARE(message.member(), QStringLiteral("ItemsPropertiesUpdated"));
    // Two lists: items with their new property values, then items with the names of properties
    // that went back to their default.
    QCOMPARE(message.signature(), QStringLiteral("a(ia{sv})a(ias)"));
    DBusMenuItemList updated;
    DBusMenuItemKeysList removed;
    message.arguments().at(0).value<QDBusArgument>() >> updated;
    message.arguments().at(1).value<QDBusArgument>() >> removed;
    QCOMPARE(updated.size(), 2);
    QCOMPARE(updated.at(0).id, 1);
    // The whole map is compared, so an unchanged property sent along would fail the test as well.
    QCOMPARE(updated.at(0).properties,
             QVariantMap({{QStringLiteral("label"), QStringLiteral("Hide Note")}}));
    QCOMPARE(updated.at(1).id, 4);
    // Unchecked is sent as a value of 0. It isn't reported as removed, unlike enabled further
    // down, whose default is left out.
    QCOMPARE(updated.at(1).properties, QVariantMap({{QStringLiteral("toggle-state"), 0}}));
    QVERIFY(removed.isEmpty());

    // Disabled, then enabled again: the default comes back as a removed property.
    QAction *settings = m_menu->actions().at(2);
    // Index 2 in the menu is id 3 on the bus, as the ids of the entries start at 1.
    settings->setEnabled(false);
    QTRY_COMPARE(heard.received.size(), 2);
    heard.received.at(1).arguments().at(0).value<QDBusArgument>() >> updated;
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated.at(0).id, 3);
    QCOMPARE(updated.at(0).properties, QVariantMap({{QStringLiteral("enabled"), false}}));
    settings->setEnabled(true);
    QTRY_COMPARE(heard.received.size(), 3);
    heard.received.at(2).arguments().at(1).value<QDBusArgument>() >> removed;
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).id, 3);
    QCOMPARE(removed.at(0).names, QStringList({QStringLiteral("enabled")}));
    // Changes of text, check and enabled state leave the structure alone, so no layout signal may
    // have come in any of the steps so far.
    QVERIFY(heard.named(QStringLiteral("LayoutUpdated")).isEmpty());

    // A change and its undoing within one turn of the loop: nothing to say.
    m_switch->setText(QStringLiteral("Show Note"));
    // The last text sent was "Hide Note", and the label is back at it before the event loop runs.
    // The count must therefore stay at 3.
    m_switch->setText(QStringLiteral("Hide Note"));
    QTest::qWait(100);
    QCOMPARE(heard.received.size(), 3);
}

void tst_StatusNotifierItem::addedItemUpdatesTheLayout()
{
    HostSignals heard;
    listen(heard);
    m_menu->addAction(QStringLiteral("Added"));
    QTRY_COMPARE(heard.named(QStringLiteral("LayoutUpdated")).size(), 1);
    QTest::qWait(50);
    // The new entry is announced by the layout signal alone, with no property signal beside it.
    QCOMPARE(heard.received.size(), 1);
    DBusMenuLayoutItem root;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(), QStringLiteral("/MenuBar"),
        QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // Asking for label only limits the properties in the reply, which is why the new entry's map
    // can be compared as a whole below.
    call << 0 << -1 << QStringList({QStringLiteral("label")});
    const QDBusMessage reply = m_host.call(call, QDBus::BlockWithGui);
    QVERIFY(reply.arguments().at(0).toUInt() > 1u); // a new revision
    reply.arguments().at(1).value<QDBusArgument>() >> root;
    // The five entries from init() plus the added one, which comes last at index 5.
    QCOMPARE(root.children.size(), 6);
    QCOMPARE(root.children.at(5).properties,
             QVariantMap({{QStringLiteral("label"), QStringLiteral("Added")}}));
}

QVariant tst_StatusNotifierItem::itemProperty(const QString &service, const QString &name)
{
    return property(service, QStringLiteral("/StatusNotifierItem"),
                    QStringLiteral("org.kde.StatusNotifierItem"), name);
}

QVariant tst_StatusNotifierItem::menuProperty(const QString &name)
{
    return property(QDBusConnection::sessionBus().baseService(), QStringLiteral("/MenuBar"),
                    QStringLiteral("com.canonical.dbusmenu"), name);
}

QDBusMessage tst_StatusNotifierItem::callMenu(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(), QStringLiteral("/MenuBar"),
        QStringLiteral("com.canonical.dbusmenu"), method);
    // The C++ type of each argument decides its D-Bus type. An error reply is returned like any
    // other message, so callers that care check its type().
    call.setArguments(arguments);
    return m_host.call(call, QDBus::BlockWithGui);
}

QDBusMessage tst_StatusNotifierItem::callItem(const QString &service, const QString &method,
                                              const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.kde.StatusNotifierItem"), method);
    call.setArguments(arguments);
    return m_host.call(call, QDBus::BlockWithGui);
}

// Read as a host does, while this process goes on answering its own calls.
QVariant tst_StatusNotifierItem::property(const QString &service, const QString &path,
                                          const QString &interface, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = m_host.call(get, QDBus::BlockWithGui);
    // A failed read gives an invalid QVariant, which the callers' conversions turn into 0, false
    // or an empty string.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    // Get wraps its result in a variant, which is taken off here. Structured values such as the
    // pixmap list remain a QDBusArgument for the caller to unpack.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

void tst_StatusNotifierItem::itemPropertiesAndClicks()
{
    StatusNotifierItem item(QStringLiteral("scrivlet"), DBusMenuExporter::objectPath(),
                            QDBusConnection::sessionBus());
    QVERIFY(item.isPublished());
    QVERIFY(item.serviceName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0, 255));
    QIcon icon(red);
    // An icon without a theme name: the host has to draw the pixmaps, and the given theme path
    // isn't published.
    item.setIcon(icon, QString(), QStringLiteral("/somewhere"));
    item.setTitle(QStringLiteral("Scrivlet"));

    const QString service = item.serviceName();
    QCOMPARE(itemProperty(service, "Id").toString(), QStringLiteral("scrivlet"));
    QCOMPARE(itemProperty(service, "Title").toString(), QStringLiteral("Scrivlet"));
    QCOMPARE(itemProperty(service, "Status").toString(), QStringLiteral("Active"));
    QCOMPARE(itemProperty(service, "ItemIsMenu").toBool(), false);
    QCOMPARE(itemProperty(service, "Menu").value<QDBusObjectPath>().path(),
             QStringLiteral("/MenuBar"));
    QCOMPARE(itemProperty(service, "IconName").toString(), QString());
    QCOMPARE(itemProperty(service, "IconThemePath").toString(), QString()); // no name, no path
    SniIconPixmapList pixmaps;
    itemProperty(service, "IconPixmap").value<QDBusArgument>() >> pixmaps;
    QVERIFY(!pixmaps.isEmpty());
    QCOMPARE(pixmaps.first().width, 16);
    // Four bytes for each pixel, with no padding: 16 * 16 * 4 = 1024.
    QCOMPARE(pixmaps.first().bytes.size(), 16 * 16 * 4);
    // ARGB in network byte order: alpha first, then red.
    QCOMPARE(pixmaps.first().bytes.left(4), QByteArray("\xff\xff\x00\x00", 4));

    // With a name set, both the name and the theme path are published.
    item.setIcon(icon, QStringLiteral("org.scrivlet.Scrivlet-symbolic"),
                 QStringLiteral("/usr/share/icons"));
    QCOMPARE(itemProperty(service, "IconName").toString(),
             QStringLiteral("org.scrivlet.Scrivlet-symbolic"));
    QCOMPARE(itemProperty(service, "IconThemePath").toString(), QStringLiteral("/usr/share/icons"));

    QSignalSpy activated(&item, &StatusNotifierItem::activated);
    QSignalSpy menuAsked(&item, &StatusNotifierItem::contextMenuRequested);
    // The two integers are a screen position; they must come out of the signal as one QPoint, x
    // first. ContextMenu gets different numbers, so a mix-up of the two calls would show.
    QCOMPARE(callItem(service, QStringLiteral("Activate"), {700, 14}).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(callItem(service, QStringLiteral("ContextMenu"), {702, 15}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().toPoint(), QPoint(700, 14));
    QTRY_COMPARE(menuAsked.size(), 1);
    QCOMPARE(menuAsked.first().first().toPoint(), QPoint(702, 15));
}

void tst_StatusNotifierItem::registrationForWatcher_data()
{
    // The program is the one behind the watcher, and sent is the text the item registers with: its
    // object path for GNOME Shell, its bus name for the others.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("sent");
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-42-1");
    // GNOME Shell's extension drops items it knows by their bus name now and then.
    QTest::newRow("GNOME Shell") << "gnome-shell"
                                 << "/StatusNotifierItem";
    QTest::newRow("Plasma") << "plasmashell" << name;
    QTest::newRow("KDE's daemon") << "kded5" << name;
    QTest::newRow("waybar") << "waybar" << name;
    QTest::newRow("xfce") << "xfce4-panel" << name;
    // The program name has to match as a whole; one that merely begins with gnome-shell gets the
    // bus name.
    QTest::newRow("a prefix only") << "gnome-shell-calendar-server" << name;
    QTest::newRow("unknown") << "" << name;
}

void tst_StatusNotifierItem::registrationForWatcher()
{
    QFETCH(QString, program);
    QFETCH(QString, sent);
    QCOMPARE(StatusNotifierItem::registrationFor(program,
                                                 QStringLiteral("org.kde.StatusNotifierItem-42-1")),
             sent);
}

// Creates the application object that QMenu and QPixmap need before running the tests.
QTEST_MAIN(tst_StatusNotifierItem)
#include "tst_StatusNotifierItem.moc"
