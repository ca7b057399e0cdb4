// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuildConfig.h"
#include "launcher/AppDelegate.h"
#include "platform/base/InstallLayout.h"
#include "platform/base/SessionBus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>

// Claims the helper's id on the session bus, has the delegate start the main program unless that
// runs already, then waits in the event loop until the bus asks it to quit.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Scrivlet-Helper"));
    QCoreApplication::setApplicationVersion(QLatin1String(BuildConfig::version));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Starts Scrivlet at login unless it runs already, then waits idle; "
                       "a running helper means start at login is on."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app); // exits on --help, --version and unknown options

    SessionBus bus;
    // Only TakenByAnother ends the helper; with any other result it carries on to the launch.
    if (bus.claim(QLatin1String(BuildConfig::helperBundleId)) == SessionBus::Claim::TakenByAnother)
        return 0; // a helper runs already
    QObject::connect(&bus, &SessionBus::quitRequested, &app, &QCoreApplication::quit);

    // The delegate keeps a reference to bus, which answers its isRunning() check, so bus must
    // outlive it.
    Launcher::AppDelegate delegate(
        bus, QLatin1String(BuildConfig::bundleId),
        InstallLayout::mainProgramPath(QCoreApplication::applicationDirPath()),
        [](const QString &path) {
            // Detached, so the main program lives on after this helper quits.
            return QProcess::startDetached(path, {QStringLiteral("--at-login")});
        });
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
