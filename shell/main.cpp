// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuildConfig.h"
#include "platform/base/GnomeShellExtensions.h"
#include "platform/base/InstallLayout.h"
#include "platform/base/InstanceLock.h"
#include "platform/base/Logging.h"
#include "platform/base/SessionBus.h"
#include "platform/base/UnixSignalWatcher.h"
#include "platform/base/XdgLoginItems.h"
#include "platform/gui/AccessibleWindowRole.h"
#include "platform/gui/DesktopBinding.h"
#include "platform/gui/DesktopSettingsModule.h"
#include "platform/gui/GuiStartGuard.h"
#include "platform/gui/HotKeyCenter.h"
#include "platform/gui/IconDockWait.h"
#include "platform/gui/TrayStatusItem.h"
#include "platform/gui/X11KeyboardMap.h"
#include "shell/AppDelegate.h"
#include "shell/NoteCommands.h"
#include "shell/NoteRequestHandler.h"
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
#include <cstdio>
#include <optional>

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

extern "C" void onClosedOutput(int) {}

// Standard output or error read by a pipe whose reader has gone (a `| tee`
// ended): a console line or a log line then fails, rather than ending the
// program by SIGPIPE with the note unstored. A handler, not SIG_IGN, so that
// the programs it starts get the default back.
void surviveClosedOutput()
{
    struct sigaction action
    {
    };
    action.sa_handler = onClosedOutput;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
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

// Scrivlet takes no file or other word beside its options.
[[nodiscard]] bool rejectPositionalArguments(const QCommandLineParser &parser)
{
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return true;
    std::fprintf(stderr, "%s\n",
                 qPrintable(QStringLiteral("%1: Unexpected argument '%2'.")
                                .arg(QCoreApplication::applicationName(), words.first())));
    return false;
}

// Exit status: 0 handed over (or asked for help or the version), 1 a bad
// option, a running instance that does not answer, or one that runs with
// the same store where no bus reaches it.
enum : int { kExitFailure = 1 };

// The id a desktop gives a program it launches, so that the window it shows
// may take the keyboard: X11's startup notification id, or Wayland's
// activation token. Nothing we start inherits the token.
QByteArray takeStartupId()
{
    QByteArray id = qgetenv("DESKTOP_STARTUP_ID");
    if (id.isEmpty())
        id = qgetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return id;
}

// What a second start asks of the running instance.
struct HandOverCall
{
    QString method;
    QVariantList arguments;
};
HandOverCall handOverCall(bool toggle, bool atLogin, const QByteArray &startupId)
{
    // The login helper's start asks a running one for nothing: the user did
    // not ask for the note.
    if (atLogin)
        return {};
    if (!toggle)
        return {QStringLiteral("Activate"), {}};
    if (startupId.isEmpty())
        return {QStringLiteral("Toggle"), {}};
    return {QStringLiteral("ToggleWithStartupId"), {QString::fromUtf8(startupId)}};
}

// Where keys reach us only through the desktop's own settings: GNOME's are
// GSettings, which only GNOME needs loaded.
std::unique_ptr<DesktopBinding> makeDesktopBinding()
{
    const auto desktop = DesktopBinding::desktopOf(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    std::unique_ptr<DesktopSettings> settings;
    if (desktop == DesktopBinding::Desktop::Gnome)
        settings = DesktopSettingsModule::load(
            InstallLayout::gsettingsModulePath(QCoreApplication::applicationDirPath()));
    return std::make_unique<DesktopBinding>(desktop, QCoreApplication::applicationFilePath(),
                                            std::move(settings));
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
    const QString bundleId = QLatin1String(BuildConfig::bundleId);
    bool toggleRequested = false;
    bool launchedAtLogin = false;
    std::optional<qint64> noteToShow; // --show with no Scrivlet running
    const QByteArray startupId = takeStartupId();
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
        // The login helper's start: where no tray shows the icon, nothing pops up.
        QCommandLineOption atLogin(QStringLiteral("at-login"));
        atLogin.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(atLogin);
        NoteCommandLine noteCommand(parser);
        parser.process(withoutQtGuiOptions(
            QCoreApplication::arguments())); // exits on --help, --version, errors
        toggleRequested = parser.isSet(toggle);
        launchedAtLogin = parser.isSet(atLogin);
        if (!noteCommand.read(parser, NoteCommandLine::areUtf8(argc, argv))) {
            qCCritical(lcShell).noquote() << noteCommand.error();
            return noteCommand.exitCode();
        }
        // Words beside the options belong to a note command, or to nothing.
        if (noteCommand.command() == NoteCommandLine::Command::None &&
            !rejectPositionalArguments(parser))
            return kExitFailure;
        if (noteCommand.command() != NoteCommandLine::Command::None) {
            NoteCommands commands(bundleId, UserDefaults::defaultPath(bundleId),
                                  RecoveryStore::defaultFolder(bundleId));
            if (const std::optional<int> exitCode = commands.run(noteCommand, stdin, stdout))
                return *exitCode;
            noteToShow = commands.noteToShow();
        }
        // One instance per session: a second start hands over to the first
        // and leaves before it touches the store.
        const HandOverCall call = handOverCall(toggleRequested, launchedAtLogin, startupId);
        switch (SessionBus::handOver(bundleId, call.method, call.arguments)) {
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

    surviveClosedOutput();
    preferXcbOnWayland();
    std::optional<GuiStartGuard> startGuard(std::in_place); // no display: one line, exit 1
    QApplication app(argc, argv);
    startGuard.reset();
    AccessibleWindowRole::install();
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
        const HandOverCall call = handOverCall(toggleRequested, launchedAtLogin, startupId);
        if (call.method.isEmpty() || SessionBus::call(bundleId, call.method, call.arguments))
            return 0;
        qCCritical(lcShell) << "Scrivlet is running already but does not answer.";
        return kExitFailure;
    }
    if (claim == SessionBus::Claim::NoBus)
        qCInfo(lcShell) << "No session bus: a second start cannot find this one.";

    // The bus finds a running instance only where there is a bus; the lock
    // beside the store finds it everywhere, so two never write one store.
    const QString storePath = UserDefaults::defaultPath(bundleId);
    const InstanceLock lock(storePath + QStringLiteral(".lock"), NoteCommands::lockWaitMs);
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
    auto loginItems = std::make_unique<XdgLoginItems>(helper);
    // Start at login turned on by an earlier build: its entry brought up to date.
    (void)loginItems->updateEarlierEntry(QLatin1String(BuildConfig::helperBundleId));
    AppDelegate delegate(
        defaults, PlatformServices{std::make_unique<TrayStatusItem>(QDBusConnection::sessionBus()),
                                   HotKeyCenter::createForPlatform(bundleId), std::move(loginItems),
                                   &bus, makeDesktopBinding(), X11KeyboardMap::create()});
    delegate.setRecoveryStore(std::make_unique<RecoveryStore>(stateFolder));
    if (!restored.isEmpty())
        delegate.tellUser(restored);
    // The day's copy, once the day's first changes have gone into the file.
    defaults.setCheckpointHandler([&copies, &defaults] {
        (void)copies.keepTodaysCopy(QDate::currentDate(), defaults.connection());
    });
    NoteRequestHandler noteRequests(delegate);
    bus.setNoteRequests(&noteRequests);
    QObject::connect(&bus, &SessionBus::toggleRequested, &delegate, &AppDelegate::toggleFromLaunch);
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
    // "Start at login" alone decides whether we start with the next session: a
    // session saved with us in it would start us against an unticked box, or
    // beside the helper's start, and the one of the two that finds the other
    // running shows the note at login.
    QObject::connect(
        &app, &QGuiApplication::saveStateRequest, &delegate,
        [](QSessionManager &manager) { manager.setRestartHint(QSessionManager::RestartNever); });

    delegate.setShellExtensions(
        std::make_unique<GnomeShellExtensions>(QDBusConnection::sessionBus()));
    delegate.setLaunchedAtLogin(launchedAtLogin);
    delegate.applicationDidFinishLaunching();
    if (toggleRequested) {
        IconDockWait::then(*delegate.statusItem(), &delegate,
                           [&delegate, startupId] { delegate.toggleFromLaunch(startupId); });
    }
    if (noteToShow) {
        // As the toggle: from the event loop, once the start's own events are handled.
        QMetaObject::invokeMethod(
            &delegate,
            [&noteRequests, note = *noteToShow] {
                noteRequests.showNote(note == 0 ? noteRequests.currentNote() : note);
            },
            Qt::QueuedConnection);
    }
    return app.exec();
}
