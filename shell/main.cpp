// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuildConfig.h"
#include "platform/HotKeyCenter.h"
#include "platform/InstallLayout.h"
#include "platform/InstanceLock.h"
#include "platform/Logging.h"
#include "platform/SessionBus.h"
#include "platform/TrayStatusItem.h"
#include "platform/UnixSignalWatcher.h"
#include "platform/XdgLoginItems.h"
#include "shell/AppDelegate.h"
#include "store/DailyCopies.h"
#include "store/RecoveryStore.h"
#include "store/UserDefaults.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

#include <csignal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Wayland lets no client place its popup at the tray icon; XWayland does,
// unless the user picked a platform.
void preferXcbOnWayland()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void describeProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Scrivlet"));
    QCoreApplication::setApplicationVersion(QLatin1String(BuildConfig::version));
}

// The arguments without the GUI options Qt itself reads (-platform, -display, …),
// which QApplication takes out later and our parser must not call unknown.
QStringList withoutQtGuiOptions(const QStringList &arguments)
{
    static const QStringList withValue = {
        QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"), QStringLiteral("-geometry"),
        QStringLiteral("-qwindowtitle"),    QStringLiteral("-title"),
        QStringLiteral("-qwindowicon"),     QStringLiteral("-icon"),
        QStringLiteral("-display"),         QStringLiteral("-session"),
        QStringLiteral("-style"),           QStringLiteral("-stylesheet")};
    static const QStringList flags = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                      QStringLiteral("-nograb"), QStringLiteral("-dograb")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (i > 0 && withValue.contains(argument)) {
            ++i;
            continue;
        }
        if (i > 0 && flags.contains(argument))
            continue;
        kept << argument;
    }
    return kept;
}

// Exit status: 0 handed over (or asked for help or the version), 1 a bad
// option, a running instance that does not answer, or one that runs with
// the same store where no bus reaches it.
enum : int { kExitFailure = 1 };

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // A big note passes through large short-lived buffers. A fixed threshold
    // gives each its own mapping, returned when freed, instead of letting
    // glibc raise the threshold and keep them in the heap for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const QString bundleId = QLatin1String(BuildConfig::bundleId);
    bool toggleRequested = false;
    {
        // The command line and a hand-over to a running instance need neither
        // the display nor anything else of the GUI: only a first instance,
        // which shows the icon, opens the display.
        QCoreApplication core(argc, argv);
        describeProgram();
        QCommandLineParser parser;
        parser.setApplicationDescription(QStringLiteral("A small notepad in the system tray."));
        parser.addHelpOption();
        parser.addVersionOption();
        const QCommandLineOption toggle(
            QStringLiteral("toggle"),
            QStringLiteral("Show or hide the note of the running Scrivlet (starting it if "
                           "needed). Bind this to a key in your desktop's keyboard settings."));
        parser.addOption(toggle);
        parser.process(withoutQtGuiOptions(
            QCoreApplication::arguments())); // exits on --help, --version, errors
        toggleRequested = parser.isSet(toggle);
        // One instance per session: a second start hands over to the first
        // and leaves before it touches the store.
        switch (SessionBus::handOver(bundleId, toggleRequested ? QStringLiteral("Toggle")
                                                               : QStringLiteral("Activate"))) {
        case SessionBus::Handover::Answered: return 0;
        case SessionBus::Handover::NotAnswering:
            qCCritical(lcShell) << "Scrivlet is running already but does not answer.";
            return kExitFailure;
        case SessionBus::Handover::NotScrivlet:
            qCCritical(lcShell).noquote()
                << "The session bus name" << bundleId
                << "is held by a program that is not Scrivlet; Scrivlet does not start beside it.";
            return kExitFailure;
        case SessionBus::Handover::NoneRunning: break;
        }
    }

    preferXcbOnWayland();
    QApplication app(argc, argv);
    describeProgram();
    // The desktop's language: Qt's own words (dialog buttons) and ours. The
    // console lines and the stored default texts stay as they are.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("scrivlet"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&translator);
    QGuiApplication::setDesktopFileName(QLatin1String(BuildConfig::bundleId));
    QApplication::setQuitOnLastWindowClosed(false);

    SessionBus bus;
    const SessionBus::Claim claim = bus.claim(bundleId);
    if (claim == SessionBus::Claim::TakenByAnother) {
        // Another instance started in the meantime.
        const QString method =
            toggleRequested ? QStringLiteral("Toggle") : QStringLiteral("Activate");
        if (SessionBus::call(bundleId, method))
            return 0;
        qCCritical(lcShell) << "Scrivlet is running already but does not answer.";
        return kExitFailure;
    }
    if (claim == SessionBus::Claim::NoBus)
        qCInfo(lcShell) << "No session bus: a second start cannot find this one.";

    // The bus finds a running instance only where there is a bus; the lock
    // beside the store finds it everywhere, so two never write one store.
    const QString storePath = UserDefaults::defaultPath(bundleId);
    const InstanceLock lock(storePath + QStringLiteral(".lock"));
    if (lock.state() == InstanceLock::State::HeldByAnother) {
        qCCritical(lcShell).noquote()
            << "Another Scrivlet runs with the store" << storePath
            << "and no session bus reaches it; this one leaves without touching the notes.";
        return kExitFailure;
    }
    const QString stateFolder = RecoveryStore::defaultFolder(bundleId);
    DailyCopies copies(storePath, stateFolder);
    const QString restored = copies.restoreIfDamaged();
    UserDefaults defaults(storePath);
    const QString helper = InstallLayout::helperPath(QCoreApplication::applicationDirPath());
    AppDelegate delegate(
        defaults, PlatformServices{std::make_unique<TrayStatusItem>(QDBusConnection::sessionBus()),
                                   HotKeyCenter::createForPlatform(bundleId),
                                   std::make_unique<XdgLoginItems>(helper), &bus});
    delegate.setRecoveryStore(std::make_unique<RecoveryStore>(stateFolder));
    if (!restored.isEmpty())
        delegate.tellUser(restored);
    // The day's copy, once the day's first changes have gone into the file.
    defaults.setCheckpointHandler([&copies] { (void)copies.keepTodaysCopy(); });
    QObject::connect(&bus, &SessionBus::toggleRequested, &delegate, &AppDelegate::shortcutHandler);
    QObject::connect(&bus, &SessionBus::activateRequested, &delegate, &AppDelegate::showEditor);
    QObject::connect(&bus, &SessionBus::quitRequested, &delegate,
                     [&delegate] { delegate.stopApp(&delegate); });

    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &UnixSignalWatcher::received, &delegate,
                     [&delegate] { delegate.stopApp(&delegate); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    // Logging out: store the open note; the session may end without quitting us.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager &) { delegate.saveOpenEditors(); });

    delegate.applicationDidFinishLaunching();
    if (toggleRequested)
        delegate.shortcutHandler();
    return app.exec();
}
