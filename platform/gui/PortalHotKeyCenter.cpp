// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/PortalHotKeyCenter.h"

#include "platform/base/Logging.h"
#include "platform/gui/DesktopKeyNames.h"
#include "platform/gui/HotKey.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kRegistry = QStringLiteral("org.freedesktop.host.portal.Registry");

struct Shortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Shortcut)

// Hears the Response of one request, once.
class ResponseReceiver final : public QObject
{
    Q_OBJECT

public:
    ResponseReceiver(std::function<void(uint, const QVariantMap &)> handler, QObject *parent)
        : QObject(parent)
        , m_handler(std::move(handler))
    {}

public slots:
    void onResponse(uint response, const QVariantMap &results)
    {
        if (m_handler) {
            auto handler = std::move(m_handler);
            m_handler = nullptr;
            handler(response, results);
        }
        deleteLater();
    }

private:
    std::function<void(uint, const QVariantMap &)> m_handler;
};

PortalHotKeyCenter::PortalHotKeyCenter(QString appId, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_appId(std::move(appId))
    , m_bus(std::move(bus))
{
    // By name, before a slot that takes it is connected to a D-Bus signal.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    m_senderPath = m_bus.baseService().mid(1).replace(u'.', u'_');
}

PortalHotKeyCenter::~PortalHotKeyCenter()
{
    closeSession();
}

QString PortalHotKeyCenter::routeDescription() const
{
    if (m_failed || !m_bus.isConnected())
        return tr("This desktop offers no global shortcuts to programs: bind "
                  "“scrivlet --toggle” in your desktop's keyboard settings instead.");
    const HotKey *current = m_hotKeys.isEmpty() ? nullptr : m_hotKeys.constLast();
    const QString recorded = current ? current->combination().displayName() : QString();
    if (m_binding == Binding::NotBound && m_reportedTrigger.isEmpty()) {
        return tr("Your desktop did not accept %1. Assign a key to Scrivlet's “Show "
                  "or hide the note” in your desktop's shortcut settings (KDE: "
                  "System Settings → Shortcuts).")
            .arg(recorded);
    }
    if (!m_reportedTrigger.isEmpty() &&
        m_reportedTrigger.compare(recorded, Qt::CaseInsensitive) != 0) {
        return tr("Your desktop shows and hides the note with %1 (not %2): change it "
                  "in your desktop's shortcut settings, under Scrivlet's “Show or "
                  "hide the note”.")
            .arg(m_reportedTrigger, recorded);
    }
    if (m_binding == Binding::Bound)
        return tr("%1 goes through the desktop portal; your desktop's shortcut "
                  "settings can change it.")
            .arg(recorded);
    return tr("The shortcut goes through the desktop portal; your desktop may ask "
              "you to confirm it, and its settings can change it.");
}

QString PortalHotKeyCenter::trigger(const KeyCombination &combination)
{
    QStringList parts;
    if (combination.modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (combination.modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (combination.modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (combination.modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // xkb keysym names for the keys whose recorded name differs.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Space"), QStringLiteral("space")},
        {QStringLiteral("Esc"), QStringLiteral("Escape")},
        {QStringLiteral("Ins"), QStringLiteral("Insert")},
        {QStringLiteral("Del"), QStringLiteral("Delete")},
        {QStringLiteral("PgUp"), QStringLiteral("Prior")},
        {QStringLiteral("PgDown"), QStringLiteral("Next")},
        {QStringLiteral("Backspace"), QStringLiteral("BackSpace")},
    };
    QString key = names.value(combination.key, combination.key);
    // The portal looks the key up by its keysym name alone: a character
    // other than a letter or digit of ASCII ("&", "ü", "л") would be no key.
    if (combination.key.size() == 1 &&
        !(combination.key.front().isLetterOrNumber() && combination.key.front().unicode() < 0x80)) {
        if (const QString name =
                DesktopKeyNames::keysymName(DesktopKeyNames::keyOfRecordedName(combination.key));
            !name.isEmpty())
            key = name;
    }
    parts << key;
    return parts.join(u'+');
}

void PortalHotKeyCenter::request(const QString &method, const QVariantList &arguments,
                                 const QString &token, ResponseHandler handler)
{
    // Listen on the request path before asking, so that no Response is missed.
    const QString path = kPath + QStringLiteral("/request/") + m_senderPath + u'/' + token;
    auto *receiver = new ResponseReceiver(std::move(handler), this);
    m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), receiver,
                  SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kShortcuts, method);
    message.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path, method, receiver](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError()) {
                    receiver->deleteLater();
                    fail(method + QStringLiteral(": ") + reply.error().message());
                    return;
                }
                m_portalOwner = reply.reply().service();
                if (reply.value().path() != path) {
                    // An older portal chose its own request path.
                    m_bus.connect(kService, reply.value().path(), kRequest,
                                  QStringLiteral("Response"), receiver,
                                  SLOT(onResponse(uint, QVariantMap)));
                }
            });
}

void PortalHotKeyCenter::onActivated(const QDBusObjectPath &session, const QString &shortcut,
                                     qulonglong timestamp, const QVariantMap &options)
{
    Q_UNUSED(timestamp)
    Q_UNUSED(options)
    // Anyone on the bus can send a signal: only the portal that made our session counts.
    if (!calledFromDBus() || message().service() != m_portalOwner)
        return;
    if (shortcut != QLatin1String(shortcutId) || session.path().isEmpty() ||
        session.path() != m_session || m_hotKeys.isEmpty())
        return;
    fire(*m_hotKeys.constLast());
}

void PortalHotKeyCenter::onShortcutsChanged(const QDBusMessage &signal)
{
    // The user assigned (or changed) the key in the desktop's own settings.
    const QVariantList arguments = signal.arguments();
    if (signal.service() != m_portalOwner || arguments.size() < 2 ||
        arguments[0].value<QDBusObjectPath>().path() != m_session)
        return;
    takeReportedTrigger(arguments[1]);
}

void PortalHotKeyCenter::takeReportedTrigger(const QVariant &shortcuts)
{
    QList<Shortcut> list;
    if (shortcuts.canConvert<QDBusArgument>())
        list = qdbus_cast<QList<Shortcut>>(shortcuts.value<QDBusArgument>());
    else
        list = shortcuts.value<QList<Shortcut>>();
    QString trigger;
    for (const Shortcut &shortcut : std::as_const(list)) {
        if (shortcut.id == QLatin1String(shortcutId))
            trigger = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
    m_reportedTrigger = trigger;
    m_binding = trigger.isEmpty() ? Binding::NotBound : Binding::Bound;
    qCInfo(lcHotKey).noquote()
        << (trigger.isEmpty()
                ? QStringLiteral("The desktop bound no key to the shortcut.")
                : QStringLiteral("The desktop binds the shortcut to %1.").arg(trigger));
    routeChanged();
}

bool PortalHotKeyCenter::grab(HotKey &hotKey)
{
    if (m_failed || !m_bus.isConnected()) {
        fail(QStringLiteral("no session bus"));
        return true; // not refused by anyone; it cannot fire here
    }
    m_hotKeys.append(&hotKey);
    if (!m_registered) {
        m_registered = true;
        // Any sender here; the slots take only the portal's own.
        if (!m_bus.connect(QString(), kPath, kShortcuts, QStringLiteral("Activated"), this,
                           SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap))))
            fail(QStringLiteral("cannot listen for its Activated signal"));
        m_bus.connect(QString(), kPath, kShortcuts, QStringLiteral("ShortcutsChanged"), this,
                      SLOT(onShortcutsChanged(QDBusMessage)));
        m_portalWatcher.setConnection(m_bus);
        m_portalWatcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        m_portalWatcher.addWatchedService(kService);
        connect(&m_portalWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                    portalOwnerChanged(oldOwner, newOwner);
                });
        // Portals check which app asks through this registry where it exists; errors are fine.
        QDBusMessage registration =
            QDBusMessage::createMethodCall(kService, kPath, kRegistry, QStringLiteral("Register"));
        registration.setArguments({m_appId, QVariantMap()});
        m_bus.asyncCall(registration);
    }
    m_binding = Binding::Pending;
    m_reportedTrigger.clear();
    if (m_sessionState == SessionState::None)
        createSession();
    else if (m_sessionState == SessionState::Ready)
        bind(hotKey); // a new combination, within the same session and name
    routeChanged();
    return true;
}

namespace {

QList<Shortcut> shortcutsFor(const HotKey &hotKey)
{
    return {{QLatin1String(PortalHotKeyCenter::shortcutId),
             {{QStringLiteral("description"), QStringLiteral("Show or hide the note")},
              {QStringLiteral("preferred_trigger"),
               PortalHotKeyCenter::trigger(hotKey.combination())}}}};
}

} // namespace

void PortalHotKeyCenter::createSession()
{
    m_sessionState = SessionState::Creating;
    const QString token = QStringLiteral("scrivlet%1").arg(++m_nextToken);
    // The shortcut goes with the session too: KDE (5.27) makes its actions
    // from these, with the preferred trigger, and binds nothing later on.
    const QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("session_handle_token"), QLatin1String(sessionToken)},
        {QStringLiteral("shortcuts"), QVariant::fromValue(shortcutsFor(*m_hotKeys.constLast()))}};
    request(QStringLiteral("CreateSession"), {options}, token,
            [this](uint response, const QVariantMap &results) {
                const QString session = results.value(QStringLiteral("session_handle")).toString();
                if (response != 0 || session.isEmpty()) {
                    m_sessionState = SessionState::None;
                    if (std::exchange(m_askAgain, false)) {
                        // A portal just back may find our session of its
                        // predecessor still in its backend (KDE's) and
                        // refuse one of that name; the refusal closed it.
                        createSession();
                        return;
                    }
                    fail(QStringLiteral("the desktop refused a shortcut session"));
                    return;
                }
                m_askAgain = false;
                m_session = session;
                m_sessionState = SessionState::Ready;
                if (m_hotKeys.isEmpty()) {
                    closeSession(); // released meanwhile
                    return;
                }
                // A desktop that bound the shortcut with the session is asked
                // nothing more (KDE would open its settings at every start).
                if (results.contains(QStringLiteral("shortcuts"))) {
                    takeReportedTrigger(results.value(QStringLiteral("shortcuts")));
                    if (m_binding == Binding::Bound)
                        return;
                }
                bind(*m_hotKeys.constLast());
            });
}

void PortalHotKeyCenter::bind(HotKey &hotKey)
{
    const QString token = QStringLiteral("scrivlet%1").arg(++m_nextToken);
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)),
             QVariant::fromValue(shortcutsFor(hotKey)), QString(),
             QVariantMap{{QStringLiteral("handle_token"), token}}},
            token, [this](uint response, const QVariantMap &results) {
                if (response != 0) {
                    fail(QStringLiteral("the desktop did not bind the shortcut"));
                    return;
                }
                takeReportedTrigger(results.value(QStringLiteral("shortcuts")));
            });
}

void PortalHotKeyCenter::ungrab(HotKey &hotKey)
{
    m_hotKeys.removeAll(&hotKey);
    // The session (and the name the desktop knows us by) stays while any
    // registration lives; an older one released after a new one changes nothing.
    if (m_hotKeys.isEmpty())
        closeSession();
}

void PortalHotKeyCenter::closeSession()
{
    if (m_sessionState != SessionState::Ready)
        return;
    m_bus.asyncCall(
        QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")));
    m_session.clear();
    m_sessionState = SessionState::None;
    m_binding = Binding::Pending;
    m_reportedTrigger.clear();
}

void PortalHotKeyCenter::portalOwnerChanged(const QString &oldOwner, const QString &newOwner)
{
    if (m_failed)
        return;
    if (!oldOwner.isEmpty() && oldOwner == m_portalOwner) {
        // Our session, and the desktop's keys for it, ended with that portal.
        qCInfo(lcHotKey) << "The desktop portal left; the shortcut is bound again when it is back.";
        m_portalOwner.clear();
        m_session.clear();
        m_sessionState = SessionState::None;
        m_binding = Binding::Pending;
        m_reportedTrigger.clear();
        m_askAgain = true;
        routeChanged();
        if (newOwner.isEmpty() && !m_hotKeys.isEmpty()) {
            // Where the bus starts the portal on demand, it comes back now.
            m_bus.interface()->asyncCall(QStringLiteral("StartServiceByName"), kService, 0u);
        }
    }
    if (!newOwner.isEmpty() && m_sessionState == SessionState::None && !m_hotKeys.isEmpty())
        createSession();
}

void PortalHotKeyCenter::fail(const QString &why)
{
    if (m_failed)
        return;
    m_failed = true;
    qCWarning(lcHotKey).noquote()
        << "The desktop portal offers no global shortcut (" + why + ");"
        << "bind \"scrivlet --toggle\" in the desktop's keyboard settings instead.";
    // A settings window open now says so at once, not when it is next opened.
    routeChanged();
}

#include "PortalHotKeyCenter.moc"
