// SPDX-License-Identifier: GPL-3.0-or-later
// Built against a BuildConfig.h for folders other than the usual ones
// (tests/CMakeLists.txt): programs in /usr/games, private programs in the
// architecture's library folder, libraries in /usr/lib64.
#include "platform/base/InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_InstallLayout final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedPaths();

private:
    QTemporaryDir m_root;
};

void tst_InstallLayout::initTestCase()
{
    QVERIFY(m_root.isValid());
    // As `cmake --install` lays them out (a module is not executable).
    const QList<std::pair<const char *, bool>> files{
        {"usr/games/scrivlet", true},
        {"usr/lib/x86_64-linux-gnu/scrivlet/scrivlet-helper", true},
        {"usr/lib64/scrivlet/scrivlet-gsettings.so", false},
    };
    for (const auto &[file, executable] : files) {
        const QString path = m_root.filePath(QLatin1String(file));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             (executable ? QFileDevice::ExeOwner : QFileDevice::Permissions())));
    }
}

void tst_InstallLayout::installedPaths()
{
    const QDir root(m_root.path());
    QCOMPARE(InstallLayout::helperPath(root.filePath(QStringLiteral("usr/games"))),
             root.filePath(QStringLiteral("usr/lib/x86_64-linux-gnu/scrivlet/scrivlet-helper")));
    QCOMPARE(InstallLayout::mainProgramPath(
                 root.filePath(QStringLiteral("usr/lib/x86_64-linux-gnu/scrivlet"))),
             root.filePath(QStringLiteral("usr/games/scrivlet")));
    QCOMPARE(InstallLayout::gsettingsModulePath(root.filePath(QStringLiteral("usr/games"))),
             root.filePath(QStringLiteral("usr/lib64/scrivlet/scrivlet-gsettings.so")));
}

QTEST_MAIN(tst_InstallLayout)
#include "tst_InstallLayout.moc"
