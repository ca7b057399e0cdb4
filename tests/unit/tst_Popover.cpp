// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PanelPlacement.h"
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
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QPoint>("expected");
    const QSize normal(400, 300);
    const QRect whole(0, 0, 1280, 800);
    QTest::newRow("top right icon: below, kept on screen")
        << QRect(1257, 1, 22, 22) << normal << QRect(0, 24, 1280, 776) << QPoint(880, 25);
    QTest::newRow("top middle icon: centred below")
        << QRect(600, 0, 22, 22) << normal << whole << QPoint(410, 24);
    // A StatusNotifierItem host gives only the click's point, inside its panel.
    QTest::newRow("point in a 28 px top panel: below the panel, not over it")
        << QRect(700, 14, 1, 1) << normal << QRect(0, 28, 1280, 772) << QPoint(500, 28);
    QTest::newRow("bottom panel: above it")
        << QRect(10, 780, 22, 20) << normal << QRect(0, 0, 1280, 776) << QPoint(0, 476);
    QTest::newRow("point in a bottom panel: above the panel")
        << QRect(640, 790, 1, 1) << normal << QRect(0, 0, 1280, 772) << QPoint(440, 472);
    QTest::newRow("left panel: beside it, not below the icon")
        << QRect(0, 400, 28, 28) << normal << QRect(28, 0, 1252, 800) << QPoint(30, 263);
    QTest::newRow("right panel: to its left, kept on screen")
        << QRect(1252, 100, 28, 28) << normal << QRect(0, 0, 1252, 800) << QPoint(850, 0);
    QTest::newRow("taller than the screen")
        << QRect(600, 0, 22, 22) << QSize(400, 1000) << whole << QPoint(410, 0);
}

void tst_Popover::placement()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QRect, workArea);
    QFETCH(QPoint, expected);
    QCOMPARE(PanelPlacement::place(anchor, size, workArea, QRect(0, 0, 1280, 800), 2), expected);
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
