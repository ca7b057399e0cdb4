#include "BuildConfig.h"
#include "launcher/AppDelegate.h"
#include "platform/InstallLayout.h"
#include "platform/SessionBus.h"

#include <QCoreApplication>
#include <QProcess>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Scrivlet-Helper"));
    QCoreApplication::setApplicationVersion(QLatin1String(BuildConfig::version));

    SessionBus bus;
    if (bus.claim(QLatin1String(BuildConfig::helperBundleId)) == SessionBus::Claim::TakenByAnother)
        return 0; // a helper runs already
    QObject::connect(&bus, &SessionBus::quitRequested, &app, &QCoreApplication::quit);

    Launcher::AppDelegate delegate(
        bus, QLatin1String(BuildConfig::bundleId),
        InstallLayout::mainProgramPath(QCoreApplication::applicationDirPath()),
        [](const QString &path) { return QProcess::startDetached(path, {}); });
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
