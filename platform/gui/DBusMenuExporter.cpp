// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/DBusMenuExporter.h"

#include "platform/base/Logging.h"

#include <QAction>
#include <QDBusError>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace {
// Serves a menu's actions over D-Bus under ids that are places in its list: 0 is the menu itself,
// and the action at index i has id i + 1, so adding or removing one shifts the ids after it. Hosts
// read through calls that take their values from propertiesOf(), and a click comes in through
// Event(). The other way, eventFilter() sees the menu change, scheduleUpdate() gathers the changes
// of one turn, and sendUpdate() compares a new snapshot with m_published to choose which signal to
// send.
constexpr int kRootId = 0;
} // namespace

DBusMenuExporter::DBusMenuExporter(QMenu *menu, QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_connection(std::move(connection))
{
    // Comes before registerObject(), since the exported methods and signals use these types.
    StatusNotifierTypes::registerTypes();
    if (m_menu)
        m_menu->installEventFilter(this);
    // The first snapshot is what later changes are compared with; without it the first update
    // would always look like a changed layout for a menu with items.
    m_published = snapshot();
    // Exports the Q_SCRIPTABLE methods and signals and the properties. A failure is only logged;
    // callers learn of it from isRegistered().
    m_registered = m_connection.registerObject(objectPath().path(), this,
                                               QDBusConnection::ExportScriptableContents |
                                                   QDBusConnection::ExportAllProperties);
    if (!m_registered)
        qCWarning(lcTray) << "could not publish the icon's menu:"
                          << m_connection.lastError().message();
}

DBusMenuExporter::~DBusMenuExporter()
{
    // After a failed registration the path may belong to another object on this connection, which
    // must not be taken down.
    if (m_registered)
        m_connection.unregisterObject(objectPath().path());
}

QDBusObjectPath DBusMenuExporter::objectPath()
{
    return QDBusObjectPath(QStringLiteral("/MenuBar"));
}

// Turns Qt's mnemonic marks into DBusMenu's: "&Open" becomes "_Open", "Save && Quit" becomes "Save
// & Quit", and "a_b" becomes "a__b" so that its underscore is not read as a mark. A single & at
// the very end is dropped.
QString DBusMenuExporter::labelOf(const QString &actionText)
{
    QString label;
    label.reserve(actionText.size());
    for (qsizetype i = 0; i < actionText.size(); ++i) {
        const QChar c = actionText.at(i);
        if (c == u'&') {
            if (i + 1 < actionText.size() && actionText.at(i + 1) == u'&') {
                label += u'&';
                ++i;
            } else if (i + 1 < actionText.size()) {
                label += u'_';
            }
        } else if (c == u'_') {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

QString DBusMenuExporter::textDirection() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

QList<QAction *> DBusMenuExporter::items() const
{
    return m_menu ? m_menu->actions() : QList<QAction *>();
}

QAction *DBusMenuExporter::itemById(int id) const
{
    const QList<QAction *> actions = items();
    // Ids come from the host, so anything outside 1 to the number of actions, the root's 0
    // included, gives null.
    return id >= 1 && id <= actions.size() ? actions.at(id - 1) : nullptr;
}

// An id that names nothing gives an empty map. An empty names list asks for everything; otherwise
// a name that is unknown or at its default is absent from the answer.
QVariantMap DBusMenuExporter::propertiesOf(int id, const QStringList &names) const
{
    QVariantMap properties;
    if (id == kRootId) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction *action = itemById(id)) {
        // Defaults (enabled, visible, standard, no toggle) are left out, as the protocol allows.
        if (action->isSeparator()) {
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            properties.insert(QStringLiteral("label"), labelOf(action->text()));
            if (action->isCheckable()) {
                properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
                properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
            }
        }
        if (!action->isEnabled())
            properties.insert(QStringLiteral("enabled"), false);
        if (!action->isVisible())
            properties.insert(QStringLiteral("visible"), false);
    }
    if (names.isEmpty())
        return properties;
    QVariantMap asked;
    for (const QString &name : names) {
        if (properties.contains(name))
            asked.insert(name, properties.value(name));
    }
    return asked;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                 DBusMenuLayoutItem &layout)
{
    // The parent is filled in even when its id is unknown: it then has no properties and no
    // children.
    layout = DBusMenuLayoutItem{parentId, propertiesOf(parentId, propertyNames), {}};
    // Only the root has children; depth 0 asks for the item alone.
    if (parentId == kRootId && recursionDepth != 0) {
        const qsizetype count = items().size();
        for (int id = 1; id <= count; ++id)
            layout.children.append(DBusMenuLayoutItem{id, propertiesOf(id, propertyNames), {}});
    }
    return m_revision;
}

DBusMenuItemList DBusMenuExporter::GetGroupProperties(const QList<int> &ids,
                                                      const QStringList &propertyNames)
{
    DBusMenuItemList result;
    // An empty list of ids asks for all items, the root included.
    const QList<int> asked = ids.isEmpty() ? [this] {
        QList<int> all{kRootId};
        for (int id = 1; id <= items().size(); ++id)
            all.append(id);
        return all;
    }()
                                           : ids;
    for (int id : asked) {
        // Unknown ids are left out of the result without an error.
        if (id == kRootId || itemById(id))
            result.append(DBusMenuItem{id, propertiesOf(id, propertyNames)});
    }
    return result;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString &name)
{
    return QDBusVariant(propertiesOf(id, {name}).value(name));
}

void DBusMenuExporter::Event(int id, const QString &eventId, const QDBusVariant &data,
                             uint timestamp)
{
    Q_UNUSED(data)
    Q_UNUSED(timestamp)
    if (eventId != QLatin1String("clicked"))
        return;
    // The host may be showing an older state of the menu, so the action is checked again here. It
    // is also the timer's context object: if it is deleted before the next turn, nothing is
    // triggered.
    QAction *action = itemById(id);
    if (!action || action->isSeparator() || !action->isEnabled())
        return;
    // After the reply: what the action opens must not wait on the host.
    QTimer::singleShot(0, action, &QAction::trigger);
}

// Delivers the events in order and returns the ids it does not know; an unknown one does not hold
// up the rest.
QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList &events)
{
    QList<int> unknown;
    for (const DBusMenuEvent &event : events) {
        if (event.id == kRootId || itemById(event.id))
            Event(event.id, event.eventId, event.data, event.timestamp);
        else
            unknown.append(event.id);
    }
    return unknown;
}

bool DBusMenuExporter::AboutToShow(int id)
{
    Q_UNUSED(id)
    return false; // the layout sent is always current
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    idErrors.clear();
    for (int id : ids) {
        if (id != kRootId && !itemById(id))
            idErrors.append(id);
    }
    // The returned list names menus that need a new layout, and there are none; unknown ids go
    // back through idErrors.
    return {};
}

bool DBusMenuExporter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu) {
        if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) {
            // Remembered apart from the item count, because one action removed and another added
            // in the same turn leave the count as it was.
            m_layoutChanged = true;
            scheduleUpdate();
        } else if (event->type() == QEvent::ActionChanged) {
            scheduleUpdate();
        }
    }
    return QObject::eventFilter(watched, event);
}

QList<QVariantMap> DBusMenuExporter::snapshot() const
{
    QList<QVariantMap> all;
    const qsizetype count = items().size();
    for (int id = 1; id <= count; ++id)
        all.append(propertiesOf(id, {}));
    return all;
}

void DBusMenuExporter::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    // Further changes in this turn join the pending update; sendUpdate() clears the flag before it
    // reads the menu.
    m_updateScheduled = true;
    QTimer::singleShot(0, this, &DBusMenuExporter::sendUpdate);
}

void DBusMenuExporter::sendUpdate()
{
    m_updateScheduled = false;
    const QList<QVariantMap> now = snapshot();
    const QList<QVariantMap> before = std::exchange(m_published, now);
    const auto typeOf = [](const QVariantMap &item) {
        return item.value(QStringLiteral("type"));
    };
    // The flag is exchanged first, so it is cleared whatever the counts say. An item that became a
    // separator, or stopped being one, also counts as a changed layout.
    bool layoutChanged = std::exchange(m_layoutChanged, false) || now.size() != before.size();
    for (qsizetype i = 0; !layoutChanged && i < now.size(); ++i)
        layoutChanged = typeOf(now.at(i)) != typeOf(before.at(i));
    if (layoutChanged) {
        // A new revision sends the host back to GetLayout, which carries the current properties,
        // so no property signal is needed as well.
        emit LayoutUpdated(++m_revision, kRootId);
        return;
    }
    DBusMenuItemList updated;
    DBusMenuItemKeysList removed;
    // Both lists have the same length here, as a differing count has already returned above;
    // before.at(i) is in range.
    for (qsizetype i = 0; i < now.size(); ++i) {
        const int id = int(i) + 1;
        QVariantMap changed;
        // Only differences are sent: ticking an item gives toggle-state 1 alone. Disabling one
        // adds enabled = false to changed; enabling it again drops the key, which the second loop
        // reports as gone.
        for (auto it = now.at(i).cbegin(); it != now.at(i).cend(); ++it) {
            if (before.at(i).value(it.key()) != it.value())
                changed.insert(it.key(), it.value());
        }
        QStringList gone;
        for (auto it = before.at(i).cbegin(); it != before.at(i).cend(); ++it) {
            if (!now.at(i).contains(it.key()))
                gone.append(it.key()); // back to its default (enabled, visible)
        }
        if (!changed.isEmpty())
            updated.append(DBusMenuItem{id, changed});
        if (!gone.isEmpty())
            removed.append(DBusMenuItemKeys{id, gone});
    }
    if (!updated.isEmpty() || !removed.isEmpty())
        emit ItemsPropertiesUpdated(updated, removed);
}
