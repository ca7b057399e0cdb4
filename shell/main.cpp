#include "BuildConfig.h"
#include "platform/HotKeyCenter.h"
#include "platform/InstallLayout.h"
#include "platform/Logging.h"
#include "platform/SessionBus.h"
#include "platform/TrayStatusItem.h"
#include "platform/UnixSignalWatcher.h"
#include "platform/XdgLoginItems.h"
#include "shell/AppDelegate.h"
#include "store/RecoveryStore.h"
#include "store/UserDefaults.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSessionManager>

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

} // namespace

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // A big note passes through large short-lived buffers. A fixed threshold
    // gives each its own mapping, returned when freed, instead of letting
    // glibc raise the threshold and keep them in the heap for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    preferXcbOnWayland();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    QApplication::setApplicationVersion(QLatin1String(BuildConfig::version));
    QGuiApplication::setDesktopFileName(QLatin1String(BuildConfig::bundleId));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A small notepad in the system tray."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption toggle(
        QStringLiteral("toggle"),
        QStringLiteral("Show or hide the note of the running Scrivlet (starting it if needed). "
                       "Bind this to a key in your desktop's keyboard settings."));
    parser.addOption(toggle);
    parser.process(app);

    // One instance per session: a second start hands over to the first and
    // leaves before it touches the store.
    const QString bundleId = QLatin1String(BuildConfig::bundleId);
    SessionBus bus;
    const SessionBus::Claim claim = bus.claim(bundleId);
    if (claim == SessionBus::Claim::TakenByAnother) {
        const QString method =
            parser.isSet(toggle) ? QStringLiteral("Toggle") : QStringLiteral("Activate");
        if (SessionBus::call(bundleId, method))
            return 0;
        qCCritical(lcShell) << "Scrivlet is running already but does not answer.";
        return 1;
    }
    if (claim == SessionBus::Claim::NoBus)
        qCInfo(lcShell) << "No session bus: a second start cannot find this one.";

    UserDefaults defaults(UserDefaults::defaultPath(bundleId));
    const QString helper = InstallLayout::helperPath(QCoreApplication::applicationDirPath());
    AppDelegate delegate(defaults, PlatformServices{std::make_unique<TrayStatusItem>(),
                                                    HotKeyCenter::createForPlatform(bundleId),
                                                    std::make_unique<XdgLoginItems>(helper), &bus});
    delegate.setRecoveryStore(
        std::make_unique<RecoveryStore>(RecoveryStore::defaultFolder(bundleId)));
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
    if (parser.isSet(toggle))
        delegate.shortcutHandler();
    return app.exec();
}
