// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Popover.h"

#include <QTest>

class tst_Popover : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void transientClosesWhenAnotherWindowIsActivated_data();
    void transientClosesWhenAnotherWindowIsActivated();
};

void tst_Popover::placement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    const QSize normal(400, 300);
    QTest::newRow("top right icon: below, kept on screen")
        << QRect(1257, 1, 22, 22) << normal << QPoint(880, 25);
    QTest::newRow("top middle icon: centred below")
        << QRect(600, 0, 22, 22) << normal << QPoint(410, 24);
    QTest::newRow("bottom panel: above") << QRect(10, 780, 22, 20) << normal << QPoint(0, 478);
    QTest::newRow("taller than the screen")
        << QRect(600, 0, 22, 22) << QSize(400, 1000) << QPoint(410, 0);
}

void tst_Popover::placement()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(Popover::placement(anchor, size, QRect(0, 0, 1280, 800)), expected);
}

void tst_Popover::transientClosesWhenAnotherWindowIsActivated_data()
{
    QTest::addColumn<bool>("transient");
    QTest::newRow("transient") << true;
    QTest::newRow("application-defined") << false;
}

void tst_Popover::transientClosesWhenAnotherWindowIsActivated()
{
    QFETCH(bool, transient);
    Popover popover;
    popover.setContentSize(QSize(300, 200));
    popover.setBehavior(transient ? Popover::Behavior::Transient
                                  : Popover::Behavior::ApplicationDefined);
    popover.showRelativeToRect(QRect(100, 0, 20, 20));
    QVERIFY(QTest::qWaitForWindowActive(&popover));
    QCOMPARE(popover.size(), QSize(300, 200));

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    if (transient) {
        QTRY_VERIFY(!popover.isShown());
    } else {
        QTest::qWait(50);
        QVERIFY(popover.isShown());
    }
}

QTEST_MAIN(tst_Popover)
#include "tst_Popover.moc"
