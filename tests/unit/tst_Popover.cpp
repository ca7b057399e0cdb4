// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/ClickShield.h"
#include "platform/gui/IconPlace.h"
#include "platform/gui/PanelPlacement.h"
#include "platform/gui/Popover.h"
#include "platform/gui/WorkArea.h"
#include "platform/gui/X11Struts.h"

#include <QTest>

// Checks the geometry that puts a note beside its tray icon, and the behaviour of the Popover
// window itself. Most tests feed rectangles to functions of IconPlace, PanelPlacement, WorkArea,
// X11Struts and ClickShield and compare exact pixels, with no window shown. The pieces build on
// one another: a point or guess becomes an anchor rectangle, and the anchor, work area and screen
// together give the note's corner. The last two tests show real widgets and depend on the event
// loop. A panel is mostly described indirectly, as the strip by which the work area falls short of
// the screen.
class tst_Popover : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void iconPlaceWithoutAPoint_data();
    void iconPlaceWithoutAPoint();
    void hostPointAfterThePanelMoved_data();
    void hostPointAfterThePanelMoved();
    void hiddenPanelHoldsTheNoteOff_data();
    void hiddenPanelHoldsTheNoteOff();
    void pointerStandsInForTheIcon_data();
    void pointerStandsInForTheIcon();
    void hostPointInQtPixels_data();
    void hostPointInQtPixels();
    void xPixelsAndQtPixels_data();
    void xPixelsAndQtPixels();
    void panelStripsPerMonitor_data();
    void panelStripsPerMonitor();
    void shieldStripsLeaveTheNoteClear_data();
    void shieldStripsLeaveTheNoteClear();
    void shieldLeavesTheIconOpen_data();
    void shieldLeavesTheIconOpen();
    void shieldReachPerDesktop_data();
    void shieldReachPerDesktop();
    void shownWithinTheWorkArea_data();
    void shownWithinTheWorkArea();
    void transientClosesWhenAnotherWindowIsActivated_data();
    void transientClosesWhenAnotherWindowIsActivated();
};

void tst_Popover::placement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<QRect>("screen");
    const QSize normal(400, 300);
    const QRect whole(0, 0, 1280, 800);
    // The note starts 2 px below the icon: 1 + 22 + 2 = 25. Centred it would start at x 1068 and
    // run off the screen, so it is pulled back to 1280 - 400 = 880.
    QTest::newRow("top right icon: below, kept on screen")
        << QRect(1257, 1, 22, 22) << normal << QRect(0, 24, 1280, 776) << QPoint(880, 25) << whole;
    // QRect::center() rounds down, since right() is 621 and not 622: (600 + 621) / 2 = 610, and
    // 610 - 200 = 410.
    QTest::newRow("top middle icon: centred below")
        << QRect(600, 0, 22, 22) << normal << whole << QPoint(410, 24) << whole;
    // A StatusNotifierItem host gives only the click's point, inside its panel.
    QTest::newRow("point in a 28 px top panel: below the panel, not over it")
        << QRect(700, 14, 1, 1) << normal << QRect(0, 28, 1280, 772) << QPoint(500, 28) << whole;
    // Two px above the icon would be 780 - 2 - 300 = 478, which still overlaps the panel by 2 px.
    // The work area's bottom edge wins: 776 - 300 = 476.
    QTest::newRow("bottom panel: above it")
        << QRect(10, 780, 22, 20) << normal << QRect(0, 0, 1280, 776) << QPoint(0, 476) << whole;
    QTest::newRow("point in a bottom panel: above the panel")
        << QRect(640, 790, 1, 1) << normal << QRect(0, 0, 1280, 772) << QPoint(440, 472) << whole;
    // Beside a vertical panel the gap goes sideways, 28 + 2 = 30, and centring is done on the
    // height: 413 - 150 = 263.
    QTest::newRow("left panel: beside it, not below the icon")
        << QRect(0, 400, 28, 28) << normal << QRect(28, 0, 1252, 800) << QPoint(30, 263) << whole;
    // 1252 - 2 - 400 = 850. Centred on the icon the top would be 113 - 150 = -37, so it is held at
    // 0.
    QTest::newRow("right panel: to its left, kept on screen")
        << QRect(1252, 100, 28, 28) << normal << QRect(0, 0, 1252, 800) << QPoint(850, 0) << whole;
    // When the note cannot fit, its top edge is kept and the bottom runs over: fitting the bottom
    // would give 800 - 1000 = -200.
    QTest::newRow("taller than the screen")
        << QRect(600, 0, 22, 22) << QSize(400, 1000) << whole << QPoint(410, 0) << whole;
    // A panel at the bottom of the right monitor only, one work area for the
    // whole X screen: the click's point is nearer the monitor's left side
    // than its bottom, yet the panel is at the bottom.
    QTest::newRow("point in a bottom panel near the monitor's side")
        << QRect(1285, 786, 1, 1) << normal << QRect(1280, 0, 1280, 772) << QPoint(1280, 472)
        << QRect(1280, 0, 1280, 800);
    // Where GNOME puts its icons: the top bar's right end.
    QTest::newRow("GNOME's default: the top right corner, under the bar")
        << QRect(1248, 0, 32, 32) << normal << QRect(0, 32, 1280, 768) << QPoint(880, 34) << whole;
}

void tst_Popover::placement()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QRect, workArea);
    QFETCH(QPoint, expected);
    QFETCH(QRect, screen);
    // The last argument is the gap between anchor and note. The screen is passed next to the work
    // area because the difference between the two shows which side the panel is on.
    QCOMPARE(PanelPlacement::place(anchor, size, workArea, screen, 2), expected);
}

// With no click point to go by, the icon is taken to be a square as thick as the panel, at the end
// where trays usually sit. A 32 px top bar on a 1280 px screen gives 32 x 32 at x 1280 - 32 =
// 1248.
void tst_Popover::iconPlaceWithoutAPoint_data()
{
    QTest::addColumn<QStringList>("desktops");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("expected");
    const QRect whole(0, 0, 1280, 800);
    QTest::newRow("GNOME on X11: the top bar's right end")
        << QStringList{"GNOME"} << false << QRect(0, 32, 1280, 768) << QRect(1248, 0, 32, 32);
    QTest::newRow("Ubuntu's GNOME on Wayland") << QStringList{"ubuntu", "GNOME"} << true
                                               << QRect(0, 27, 1280, 773) << QRect(1253, 0, 27, 27);
    QTest::newRow("sway with a 26 px bar")
        << QStringList{"sway"} << true << QRect(0, 26, 1280, 774) << QRect(1254, 0, 26, 26);
    // 800 - 756 = 44 px of panel, so the square starts at x 1280 - 44 = 1236.
    QTest::newRow("Plasma on Wayland: the bottom panel's right end")
        << QStringList{"KDE"} << true << QRect(0, 0, 1280, 756) << QRect(1236, 756, 44, 44);
    // A vertical panel's end is its bottom: 800 - 36 = 764.
    QTest::newRow("a left panel: its bottom")
        << QStringList{"KDE"} << true << QRect(36, 0, 1244, 800) << QRect(0, 764, 36, 36);
    // Without a strip there is no thickness to use, so the guess shrinks to the single pixel in
    // the top right corner.
    QTest::newRow("a Wayland session without a strip: the corner")
        << QStringList{} << true << whole << QRect(1279, 0, 1, 1);
    // A null rectangle means no guess is made, even though a 28 px strip is there. X11 alone does
    // not decide this: the GNOME row above is on X11 too and does get a place.
    QTest::newRow("an X11 panel: the pointer tells")
        << QStringList{"LXQt"} << false << QRect(0, 28, 1280, 772) << QRect();
}

void tst_Popover::iconPlaceWithoutAPoint()
{
    QFETCH(QStringList, desktops);
    QFETCH(bool, wayland);
    QFETCH(QRect, workArea);
    QFETCH(QRect, expected);
    QCOMPARE(IconPlace::hostDefault(desktops, wayland, QRect(0, 0, 1280, 800), workArea), expected);
}

// A remembered point is good only while the work area equals the one it was stored with. Any
// difference, in side or in thickness, means the icon may have moved, and the answer is a null
// rectangle.
void tst_Popover::hostPointAfterThePanelMoved_data()
{
    QTest::addColumn<QPoint>("given");
    QTest::addColumn<QRect>("then");
    QTest::addColumn<QRect>("now");
    QTest::addColumn<QRect>("expected");
    // xfce4-panel's 29 px panel, its icon at the left end.
    const QRect underTop(0, 29, 1280, 771);
    QTest::newRow("the panel where it was: the point")
        << QPoint(12, 14) << underTop << underTop << QRect(12, 14, 1, 1);
    QTest::newRow("moved from the top to the bottom: not the old place")
        << QPoint(12, 14) << underTop << QRect(0, 0, 1280, 771) << QRect();
    QTest::newRow("grown to two rows: not the old place")
        << QPoint(12, 14) << underTop << QRect(0, 58, 1280, 742) << QRect();
    QTest::newRow("an auto-hidden panel, no strip ever: the point")
        << QPoint(12, 786) << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800)
        << QRect(12, 786, 1, 1);
    // QPoint() is (0, 0), so that position stands for "no point" and cannot be remembered as a
    // click.
    QTest::newRow("no point given") << QPoint() << underTop << underTop << QRect();
}

void tst_Popover::hostPointAfterThePanelMoved()
{
    QFETCH(QPoint, given);
    QFETCH(QRect, then);
    QFETCH(QRect, now);
    QFETCH(QRect, expected);
    IconPlace place;
    place.remember(given, then);
    QCOMPARE(place.pointWhile(now), expected);
}

// A panel that hides itself leaves the work area as large as the screen, so the anchor itself must
// keep the note off it. The click point is stretched across the panel's thickness: (15, 786) on a
// panel from y 772 to 800 becomes 1 x 28 at y 772, and the note goes to 772 - 2 - 300 = 470.
void tst_Popover::hiddenPanelHoldsTheNoteOff_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QList<QRect>>("panels");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QPoint>("noteAt"); // a 400x300 note, 2 px off
    const QRect whole(0, 0, 1280, 800);
    const QRect bottom(0, 772, 1280, 28);
    // lxqt-panel's click point on its icon, the panel hiding itself.
    QTest::newRow("bottom panel without a strip: above all of it")
        << QRect(15, 786, 1, 1) << QList<QRect>{bottom} << whole << QRect(15, 772, 1, 28)
        << QPoint(0, 470);
    QTest::newRow("left panel without a strip: beside it, not below the point")
        << QRect(14, 14, 1, 1) << QList<QRect>{QRect(0, 0, 28, 800)} << whole << QRect(0, 14, 28, 1)
        << QPoint(30, 0);
    // xfce4-panel's, its icon at the left end: nearer the left edge than the bottom.
    QTest::newRow("bottom panel, the icon in its corner: above it, not beside")
        << QRect(12, 786, 1, 1) << QList<QRect>{QRect(0, 771, 1280, 29)} << whole
        << QRect(12, 771, 1, 29) << QPoint(0, 469);
    // Stretched to 28 x 1, the anchor puts the note at x 28 + 2 = 30. Centring gives 790 - 150 =
    // 640, held at 800 - 300 = 500.
    QTest::newRow("left panel, the icon in its bottom corner: beside it")
        << QRect(14, 790, 1, 1) << QList<QRect>{QRect(0, 0, 28, 800)} << whole
        << QRect(0, 790, 28, 1) << QPoint(30, 500);
    QTest::newRow("of two panels, the one under the point")
        << QRect(1200, 786, 1, 1) << QList<QRect>{QRect(0, 0, 1280, 28), bottom} << whole
        << QRect(1200, 772, 1, 28) << QPoint(880, 470);
    // The work area already keeps the note clear here, so the point is left alone and the note
    // ends flush with the panel: 772 - 300 = 472, without the 2 px gap.
    QTest::newRow("a panel with its strip: as it was")
        << QRect(15, 786, 1, 1) << QList<QRect>{bottom} << QRect(0, 0, 1280, 772)
        << QRect(15, 786, 1, 1) << QPoint(0, 472);
    QTest::newRow("on no panel: as it was") << QRect(640, 400, 1, 1) << QList<QRect>{bottom}
                                            << whole << QRect(640, 400, 1, 1) << QPoint(440, 98);
}

void tst_Popover::hiddenPanelHoldsTheNoteOff()
{
    QFETCH(QRect, anchor);
    QFETCH(QList<QRect>, panels);
    QFETCH(QRect, workArea);
    QFETCH(QRect, expected);
    QFETCH(QPoint, noteAt);
    // The result is fed on to place(), so a row fails either when the anchor is wrong or when a
    // right anchor leads the note to the wrong side.
    const QRect across = IconPlace::acrossPanel(anchor, panels, workArea);
    QCOMPARE(across, expected);
    QCOMPARE(PanelPlacement::place(across, QSize(400, 300), workArea, QRect(0, 0, 1280, 800), 2),
             noteAt);
}

// The pointer may be on a menu beside the panel rather than on the icon. Its position along the
// panel is kept, and across the panel the whole strip is taken: (1200, 45) under a 28 px top panel
// becomes 1 x 28 at (1200, 0).
void tst_Popover::pointerStandsInForTheIcon_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("expected");
    // lxqt's menu item "Show Note" is 17 px below its 28 px panel.
    QTest::newRow("on a menu item under a top panel: across the panel")
        << QPoint(1200, 45) << QRect(0, 28, 1280, 772) << QRect(1200, 0, 1, 28);
    QTest::newRow("above a bottom panel")
        << QPoint(300, 700) << QRect(0, 0, 1280, 772) << QRect(300, 772, 1, 28);
    // The pointer is inside the 40 px left strip but 72 px above the bottom one, so the left strip
    // is used.
    QTest::newRow("two panels: the nearer")
        << QPoint(20, 700) << QRect(40, 0, 1240, 772) << QRect(0, 700, 40, 1);
    QTest::newRow("no panel strip: the pointer")
        << QPoint(640, 400) << QRect(0, 0, 1280, 800) << QRect(640, 400, 1, 1);
}

void tst_Popover::pointerStandsInForTheIcon()
{
    QFETCH(QPoint, pointer);
    QFETCH(QRect, workArea);
    QFETCH(QRect, expected);
    QCOMPARE(IconPlace::panelAtPointer(pointer, QRect(0, 0, 1280, 800), workArea), expected);
}

// A host may give its point in X's pixels or in Qt's, and nothing in the point says which. These
// rows settle it by what fits: first whether a reading lies on a monitor, then whether it lies in
// a panel's strip, and last which reading is nearer the pointer. Each screen is its rectangle in
// Qt's pixels, its scale, and its work area.
void tst_Popover::hostPointInQtPixels_data()
{
    using Screens = QList<IconPlace::Screen>;
    QTest::addColumn<Screens>("screens");
    QTest::addColumn<QPoint>("given");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("expected");
    // 2560x1600 at scale 2, a 56 px bottom panel (28 in Qt's pixels).
    const Screens laptop{{QRect(0, 0, 1280, 800), 2, QRect(0, 0, 1280, 772)}};
    // Y 1566 is far below an 800 px monitor, so the point must be halved: 460.5 rounds to 461, and
    // 783 falls in the panel's strip.
    QTest::newRow("X's pixels, off the monitor in Qt's")
        << laptop << QPoint(921, 1566) << QPoint(460, 783) << QPoint(461, 783);
    // Taken as given, y 786 is in the strip from 772 to 800; halved, 393 would be in the middle of
    // the screen.
    QTest::newRow("a panel scaled as we are: as given")
        << laptop << QPoint(467, 786) << QPoint(467, 786) << QPoint(467, 786);
    // Where XWayland does not see the pointer over the panel (GNOME on
    // Wayland), it may be anywhere: the panel's strip tells.
    QTest::newRow("a panel scaled as we are, the pointer elsewhere")
        << laptop << QPoint(467, 786) << QPoint(200, 400) << QPoint(467, 786);
    const Screens topBar{{QRect(0, 0, 1280, 800), 2, QRect(0, 28, 1280, 772)}};
    // The strip outranks the pointer. As given, y 40 is below the 28 px bar although the pointer
    // is close to it; halved, (300, 20) is on the bar.
    QTest::newRow("X's pixels on a top bar, the pointer elsewhere")
        << topBar << QPoint(600, 40) << QPoint(600, 45) << QPoint(300, 20);
    const Screens noPanel{{QRect(0, 0, 1280, 800), 2, QRect(0, 0, 1280, 800)}};
    QTest::newRow("both on the monitor, no strip: X's pixels by the pointer")
        << noPanel << QPoint(300, 700) << QPoint(151, 349) << QPoint(150, 350);
    QTest::newRow("both on the monitor, no strip: Qt's by the pointer")
        << noPanel << QPoint(300, 700) << QPoint(301, 699) << QPoint(300, 700);
    // Two monitors of 1280x800 on one X screen, the right one at 2 (or 1.5)
    // with a 28 px bottom panel; Qt keeps its origin at 1280.
    const Screens two{{QRect(0, 0, 1280, 800), 1, QRect(0, 0, 1280, 800)},
                      {QRect(1280, 0, 640, 400), 2, QRect(1280, 0, 640, 386)}};
    // Only the distance from the monitor's origin is scaled: 1280 + 15 / 2 = 1287.5, rounded to
    // 1288, and 786 / 2 = 393, inside the strip that begins at 386.
    QTest::newRow("the right monitor at 2")
        << two << QPoint(1295, 786) << QPoint(1288, 393) << QPoint(1288, 393);
    const Screens fractional{{QRect(0, 0, 1280, 800), 1, QRect(0, 0, 1280, 800)},
                             {QRect(1280, 0, 853, 533), 1.5, QRect(1280, 0, 853, 514)}};
    // 1280 + 15 / 1.5 = 1290 and 786 / 1.5 = 524, inside the strip from 514.
    QTest::newRow("the right monitor at 1.5")
        << fractional << QPoint(1295, 786) << QPoint(1290, 524) << QPoint(1290, 524);
    QTest::newRow("the left monitor at 1 beside it")
        << two << QPoint(700, 790) << QPoint(700, 790) << QPoint(700, 790);
    // A missing point stays missing; the pointer is not put in its place here.
    QTest::newRow("no point") << laptop << QPoint() << QPoint(460, 783) << QPoint();
}

void tst_Popover::hostPointInQtPixels()
{
    QFETCH(QList<IconPlace::Screen>, screens);
    QFETCH(QPoint, given);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, expected);
    QCOMPARE(IconPlace::fromHost(given, screens, pointer), expected);
}

// The monitor's origin is the same in both systems, and only offsets from it and sizes are scaled.
// The expected values take rounding into account.
void tst_Popover::xPixelsAndQtPixels_data()
{
    QTest::addColumn<QRect>("whole");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRect>("xPixels");
    QTest::addColumn<QRect>("qtPixels");
    // Rectangles in the X server's pixels (a panel's strip, sway's workspace
    // beside its 26 px bar) and where the note's corner goes back to them.
    const QRect laptop(0, 0, 1280, 800);
    QTest::newRow("sway's workspace at 2")
        << laptop << qreal(2) << QRect(0, 26, 2560, 1574) << QRect(0, 13, 1280, 787);
    QTest::newRow("the note's corner at 2")
        << laptop << qreal(2) << QRect(1760, 30, 2, 2) << QRect(880, 15, 1, 1);
    const QRect right(1280, 0, 853, 533);
    // 26 / 1.5 = 17.33 becomes 17, and the way back, 17 * 1.5 = 25.5, rounds up to 26 again. The
    // width, 1280 / 1.5, is cut to 853.
    QTest::newRow("the right monitor at 1.5: the workspace")
        << right << qreal(1.5) << QRect(1280, 26, 1280, 774) << QRect(1280, 17, 853, 516);
    // 300 px from the origin become 200 and 150 become 100, so this corner converts both ways
    // without rounding.
    QTest::newRow("the right monitor at 1.5: the note's corner")
        << right << qreal(1.5) << QRect(1580, 150, 3, 3) << QRect(1480, 100, 2, 2);
    QTest::newRow("scale 1") << laptop << qreal(1) << QRect(880, 26, 400, 300)
                             << QRect(880, 26, 400, 300);
}

void tst_Popover::xPixelsAndQtPixels()
{
    QFETCH(QRect, whole);
    QFETCH(qreal, ratio);
    QFETCH(QRect, xPixels);
    QFETCH(QRect, qtPixels);
    QCOMPARE(WorkArea::fromNative(xPixels, whole, ratio), qtPixels);
    // Only the corner is converted back. Sizes do not survive the round trip at 1.5: 853 * 1.5 is
    // 1279.5, not 1280.
    QCOMPARE(WorkArea::toNative(qtPixels.topLeft(), whole, ratio), xPixels.topLeft());
}

// A strut gives the thickness at the left, right, top and bottom of the whole X screen, then a
// start and end along the edge for each in the same order. The ends are inclusive, so 1280 to 2559
// is exactly the right monitor.
void tst_Popover::panelStripsPerMonitor_data()
{
    QTest::addColumn<QList<X11Struts::Strut>>("struts");
    QTest::addColumn<QRect>("left");
    QTest::addColumn<QRect>("right");
    // Two monitors of 1280x800 side by side on one X screen of 2560x800.
    const X11Struts::Strut bottomOfRight{0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 1280, 2559};
    const X11Struts::Strut topOfBoth{0, 0, 24, 0, 0, 0, 0, 0, 0, 2559, 0, 0};
    const X11Struts::Strut leftOfLeft{30, 0, 0, 0, 0, 799, 0, 0, 0, 0, 0, 0};
    QTest::newRow("a bottom panel on the right monitor only")
        << QList<X11Struts::Strut>{bottomOfRight} << QRect(0, 0, 1280, 800)
        << QRect(1280, 0, 1280, 772);
    // The top strut spans both monitors and takes 24 px from each. The left one is measured from x
    // 0, so it narrows the left monitor to 1250 and does not reach the right one.
    QTest::newRow("a top panel across both, a left one on the left")
        << QList<X11Struts::Strut>{topOfBoth, leftOfLeft} << QRect(30, 24, 1250, 776)
        << QRect(1280, 24, 1280, 776);
    QTest::newRow("none") << QList<X11Struts::Strut>{} << QRect(0, 0, 1280, 800)
                          << QRect(1280, 0, 1280, 800);
}

void tst_Popover::panelStripsPerMonitor()
{
    QFETCH(QList<X11Struts::Strut>, struts);
    QFETCH(QRect, left);
    QFETCH(QRect, right);
    // Struts count inwards from the edges of this combined screen, not from those of a monitor, so
    // its size has to come along with them.
    const X11Struts::Reserved reserved{QSize(2560, 800), struts};
    QCOMPARE(X11Struts::apply(QRect(0, 0, 1280, 800), reserved), left);
    QCOMPARE(X11Struts::apply(QRect(1280, 0, 1280, 800), reserved), right);
}

// The area around the note is cut into four strips that do not overlap: top and bottom take the
// full width, left and right only the note's height. A side with nothing to cover is a null
// rectangle and keeps its place in the list.
void tst_Popover::shieldStripsLeaveTheNoteClear_data()
{
    QTest::addColumn<QRect>("hole");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QList<QRect>>("expected"); // top, bottom, left, right
    QTest::newRow("under GNOME's top bar, at the right edge")
        << QRect(880, 34, 400, 300) << QRect(0, 0, 1280, 800)
        << QList<QRect>{QRect(0, 0, 1280, 34), QRect(0, 334, 1280, 466), QRect(0, 34, 880, 300),
                        QRect()};
    QTest::newRow("in the middle of the right one of two monitors")
        << QRect(1500, 200, 400, 300) << QRect(0, 0, 2560, 800)
        << QList<QRect>{QRect(0, 0, 2560, 200), QRect(0, 500, 2560, 300), QRect(0, 200, 1500, 300),
                        QRect(1900, 200, 660, 300)};
    // A hole that misses the area cuts nothing out, and the first strip covers everything.
    QTest::newRow("off the screens: all of it")
        << QRect(3000, 0, 400, 300) << QRect(0, 0, 1280, 800)
        << QList<QRect>{QRect(0, 0, 1280, 800), QRect(), QRect(), QRect()};
}

void tst_Popover::shieldStripsLeaveTheNoteClear()
{
    QFETCH(QRect, hole);
    QFETCH(QRect, area);
    QFETCH(QList<QRect>, expected);
    const auto strips = ClickShield::stripsAround(hole, area);
    // QRect compares coordinates, so an unused strip has to be exactly QRect(); one of zero width
    // somewhere else on the screen would not match.
    QCOMPARE(QList<QRect>(strips.begin(), strips.end()), expected);
}

// Here the hole is the whole work area, so only the panel is covered, and a gap as long as the
// panel is thick is left around the icon. That splits the panel's strip in two, which is why there
// is a fifth piece.
void tst_Popover::shieldLeavesTheIconOpen_data()
{
    QTest::addColumn<QRect>("hole");
    QTest::addColumn<QPoint>("icon");           // (-1, -1): none
    QTest::addColumn<QList<QRect>>("expected"); // top, bottom, left, right, the rest
    // The panel is 44 px thick, so the gap runs 22 px to either side of x 1064, from 1042 to 1086.
    // The fifth piece takes the remaining 1280 - 1086 = 194 px.
    QTest::newRow("Plasma's bottom panel, the icon in its tray")
        << QRect(0, 0, 1280, 756) << QPoint(1064, 778)
        << QList<QRect>{QRect(), QRect(0, 756, 1042, 44), QRect(), QRect(),
                        QRect(1086, 756, 194, 44)};
    QTest::newRow("no icon: the whole panel")
        << QRect(0, 0, 1280, 756) << QPoint(-1, -1)
        << QList<QRect>{QRect(), QRect(0, 756, 1280, 44), QRect(), QRect(), QRect()};
    QTest::newRow("a point off the panels opens nothing")
        << QRect(0, 0, 1280, 756) << QPoint(600, 300)
        << QList<QRect>{QRect(), QRect(0, 756, 1280, 44), QRect(), QRect(), QRect()};
    // The gap begins at 1270 - 22 = 1248 and would end beyond the screen, so nothing is left for a
    // fifth piece.
    QTest::newRow("at the panel's right end")
        << QRect(0, 0, 1280, 756) << QPoint(1270, 778)
        << QList<QRect>{QRect(), QRect(0, 756, 1248, 44), QRect(), QRect(), QRect()};
    // On a vertical panel the gap runs along the height: 780 - 24 = 756 is where the covered part
    // ends.
    QTest::newRow("a panel on the left, the icon at its bottom")
        << QRect(48, 0, 1232, 800) << QPoint(24, 780)
        << QList<QRect>{QRect(), QRect(), QRect(0, 0, 48, 756), QRect(), QRect()};
}

void tst_Popover::shieldLeavesTheIconOpen()
{
    QFETCH(QRect, hole);
    QFETCH(QPoint, icon);
    QFETCH(QList<QRect>, expected);
    // The table uses (-1, -1) for "no icon" because its column holds plain points; piecesAround()
    // takes an empty optional for that.
    const std::optional<QPoint> keepOpen =
        icon == QPoint(-1, -1) ? std::nullopt : std::optional<QPoint>(icon);
    const auto pieces = ClickShield::piecesAround(hole, QRect(0, 0, 1280, 800), keepOpen);
    QCOMPARE(QList<QRect>(pieces.begin(), pieces.end()), expected);
}

// "xcb" together with a Wayland session means the program runs through XWayland, the one case here
// where a shield is used, and then only for some desktops. The desktop names come as one
// colon-separated string, as in "ubuntu:GNOME".
void tst_Popover::shieldReachPerDesktop_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QString>("desktops");
    QTest::addColumn<int>("reach"); // 0 none, 1 all but the note, 2 the panels
    QTest::newRow("GNOME on Wayland") << "xcb" << true << "ubuntu:GNOME" << 1;
    QTest::newRow("Plasma on Wayland: its panel takes no focus") << "xcb" << true << "KDE" << 2;
    QTest::newRow("Plasma on X11: XInput sees every click") << "xcb" << false << "KDE" << 0;
    QTest::newRow("GNOME on X11") << "xcb" << false << "GNOME" << 0;
    QTest::newRow("sway") << "xcb" << true << "sway" << 0;
    QTest::newRow("a native Wayland window") << "wayland" << true << "KDE" << 0;
}

void tst_Popover::shieldReachPerDesktop()
{
    QFETCH(QString, platform);
    QFETCH(bool, wayland);
    QFETCH(QString, desktops);
    QFETCH(int, reach);
    // The enum is compared as a number, so reordering its values would break these rows even if
    // the behaviour stayed the same.
    QCOMPARE(int(ClickShield::reachFor(platform, wayland, desktops)), reach);
}

void tst_Popover::shownWithinTheWorkArea_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    // The offscreen screen is 800 x 800, the icon at the top.
    QTest::newRow("as stored") << QSize(400, 300) << QSize(400, 300) << QPoint(110, 24);
    // The size is cut down to the work area before placing, which leaves (0, 0) as the only
    // position that fits.
    QTest::newRow("larger than the screen") << QSize(1200, 1200) << QSize(800, 800) << QPoint(0, 0);
    QTest::newRow("taller than the screen")
        << QSize(400, 1200) << QSize(400, 800) << QPoint(110, 0);
    // The content's least size (120 x 90 and the border) is placed, not 0 x 0.
    QTest::newRow("nothing stored by another program")
        << QSize(0, 0) << QSize(122, 92) << QPoint(249, 24);
}

void tst_Popover::shownWithinTheWorkArea()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    Popover popover;
    auto *content = new QWidget;
    content->setMinimumSize(120, 90);
    popover.setContentWidget(content);
    popover.setContentSize(stored);
    popover.showRelativeToRect(QRect(300, 0, 22, 22));
    QCOMPARE(popover.size(), size);
    QCOMPARE(popover.pos(), at);
    // Shrinking to fit, or growing to the content's least size, affects only the window. The
    // stored size must stay as it was, or showing the note once on a small screen would lose the
    // size the user chose.
    QCOMPARE(popover.contentSize(), stored);
}

void tst_Popover::transientClosesWhenAnotherWindowIsActivated_data()
{
    QTest::addColumn<bool>("transient");
    QTest::newRow("transient") << true;
    QTest::newRow("application-defined") << false;
}

// Only the transient kind may close by itself when another window takes over; the
// application-defined one has to stay open.
void tst_Popover::transientClosesWhenAnotherWindowIsActivated()
{
    QFETCH(bool, transient);
    Popover popover;
    popover.setContentSize(QSize(300, 200));
    popover.setBehavior(transient ? Popover::Behavior::Transient
                                  : Popover::Behavior::ApplicationDefined);
    popover.showRelativeToRect(QRect(100, 0, 20, 20));
    // The popover must really be active first, otherwise activating the other window would take
    // nothing away from it.
    QVERIFY(QTest::qWaitForWindowActive(&popover));
    QCOMPARE(popover.size(), QSize(300, 200));

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    if (transient) {
        // The close follows from window events, so it is polled for rather than expected at once.
        QTRY_VERIFY(!popover.isShown());
    } else {
        // That nothing happens cannot be polled for, so the events get 50 ms in which an unwanted
        // close would show.
        QTest::qWait(50);
        QVERIFY(popover.isShown());
    }
}

// Widgets are shown here, so the test needs an application object with a GUI rather than the
// guiless main.
QTEST_MAIN(tst_Popover)
#include "tst_Popover.moc"
