#include "BuildConfig.h"
#include "platform/HotKeyCenter.h"
#include "platform/TrayStatusItem.h"
#include "platform/UnixSignalWatcher.h"
#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSessionManager>

#include <csignal>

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
    parser.process(app);

    UserDefaults defaults(UserDefaults::defaultPath(QLatin1String(BuildConfig::bundleId)));
    AppDelegate delegate(defaults, std::make_unique<TrayStatusItem>(),
                         HotKeyCenter::createForPlatform());

    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &UnixSignalWatcher::received, &delegate,
                     [&delegate] { delegate.stopApp(&delegate); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    // Logging out: store the open note; the session may end without quitting us.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager &) { delegate.saveOpenEditors(); });

    delegate.applicationDidFinishLaunching();
    return app.exec();
}
