#include "BuildConfig.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Scrivlet-Helper"));
    QCoreApplication::setApplicationVersion(QLatin1String(BuildConfig::version));
    return app.exec();
}
