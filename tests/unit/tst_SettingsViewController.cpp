// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeLoginItems.h"
#include "TestSupport.h"

#include "settings/NumericNumberFormatter.h"
#include "settings/SettingsViewController.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutRegistrar.h"

#include <QKeyEvent>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

namespace {

// Keeps what would be grabbed at the moment instead of grabbing keys: registering replaces the
// record and clearing empties it. The tests read it to see whether a shortcut is active after an
// action.
struct FakeRegistrar final : ShortcutRegistrar
{
    void clearShortcut() override
    {
        ++clears;
        registered.reset();
    }
    void registerShortcut(const GlobalKeybindPreferences &record) override
    {
        // Stored in the order key code, carbon flags, description; the tests pick the first two
        // out by position.
        registered = std::make_tuple(record.keyCode, record.carbonFlags, record.description());
    }
    QString shortcutRoute() const override { return QStringLiteral("route text"); }

    int clears = 0;
    std::optional<std::tuple<quint32, quint32, QString>> registered;
};

// Builds a press carrying the native values that Qt Test's key helpers don't supply. The recorder
// takes its key code from the scan code, and some state, such as Caps Lock, shows only in the
// native modifiers.
QKeyEvent keyEvent(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode,
                   quint32 nativeModifiers = 0, const QString &text = QString())
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, nativeModifiers, text);
}

} // namespace

class tst_SettingsViewController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void partialStringRule_data();
    void partialStringRule();
    void fieldRefusesWhatTheRuleRefuses();

    void emptyStoreLoad();
    void loadSelections_data();
    void loadSelections();
    void loadingWritesNothing();
    void heldStoreFileShowsNoSettingsUntilItOpens();
    void fontChoice_data();
    void fontChoice();
    void fontSizeChoice();
    void presetSizeStoresAndFillsFields();
    void customBranch_data();
    void customBranch();
    void returnInAFieldAppliesTheSize();
    void closingAppliesTypedSize();
    void closingAnEarlierWindowKeepsALaterSize_data();
    void closingAnEarlierWindowKeepsALaterSize();
    void checkboxesWriteFlags();
    void fiveNotesOffMakesNoteOneCurrent();
    void storedShortcutShownOnLoad();
    void foundrySuffixIsStripped();
    void metricStandInsCountAsInstalled_data();
    void metricStandInsCountAsInstalled();

    void recordFromKeyEvent_data();
    void recordFromKeyEvent();
    void registerClearsAndListensWithDeferredHighlight();
    void keyPressWhileRecordingSavesAndRegisters();
    void modifierAloneDoesNotEndRecording();
    void keyPressWhileNotRecordingChangesNothing();
    void unregisterWithNothingStored();
    void windowTakesTabAndEscapeWhileRecording();
    void recorderTakesOnlyShortcuts_data();
    void recorderTakesOnlyShortcuts();
    void escapeWithNothingBeforeLeavesNone();
    void keyboardRecordingEndsOnTheShortcutButton_data();
    void keyboardRecordingEndsOnTheShortcutButton();

private:
    FakeRegistrar m_registrar;
    FakeLoginItems m_loginItems;
    FakeRunningApplications m_running;
    // The caller gets a borrowed pointer. It stays valid until the next panel() call or cleanup(),
    // since both destroy the controller.
    SettingsViewController *panel(QStringList families = {});
    void choose(QComboBox *box, int index);

    // Declared before the panel, so it is destroyed after it: the panel holds a plain pointer to
    // this store's notepad.
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<SettingsViewController> m_panel;
    // Usable only between init() and cleanup(), and only while the store has its defaults object;
    // the held-file test takes that away for a while and puts a new one in.
    UserDefaults &defaults() { return *m_store->defaults; }
};

// Runs before each data row as well as each plain test, so every row starts from a fresh store and
// a registrar with no clears counted. Stored values have to be set after this and before panel(),
// which reads them.
void tst_SettingsViewController::init()
{
    m_store = std::make_unique<TempStore>();
    m_registrar = FakeRegistrar();
}

void tst_SettingsViewController::cleanup()
{
    // The panel goes first because it points into the store; the other order would leave it with a
    // dangling notepad while it is being destroyed.
    m_panel.reset();
    m_store.reset();
}

SettingsViewController *tst_SettingsViewController::panel(QStringList families)
{
    // The context holds plain pointers, so the notepad and the fakes must outlive the panel. The
    // family list is captured by value because the callback is kept after this function's argument
    // is gone.
    SettingsContext context{m_store->notepad.get(), &m_registrar, &m_loginItems, &m_running,
                            [families] {
                                return families;
                            }};
    m_panel = std::make_unique<SettingsViewController>(context);
    return m_panel.get();
}

// What a user's pick does: the combo moves, then sends its action.
void tst_SettingsViewController::choose(QComboBox *box, int index)
{
    // Setting the index from code does not emit activated, which Qt keeps for user picks, so the
    // signal is sent by hand afterwards. An index of -1 passes through as well and stands for no
    // selection.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The rows pin down what a size field may hold at any moment: nothing, or at most four characters
// forming a whole number in ASCII digits, with an optional sign and a value not below zero. So
// "-0" passes, while "-5" and a sign on its own do not.
void tst_SettingsViewController::partialStringRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("7") << "7" << true;
    QTest::newRow("0042") << "0042" << true;
    QTest::newRow("+12") << "+12" << true;
    QTest::newRow("-0") << "-0" << true;
    QTest::newRow("9999") << "9999" << true;
    QTest::newRow("five digits") << "12000" << false;
    QTest::newRow("fifth after 1200") << "12005" << false;
    QTest::newRow("-5") << "-5" << false;
    QTest::newRow("lone plus") << "+" << false;
    QTest::newRow("lone minus") << "-" << false;
    QTest::newRow("leading space") << " 12" << false;
    QTest::newRow("decimal point") << "1.5" << false;
    QTest::newRow("letters") << "12a" << false;
    QTest::newRow("arabic-indic digits") << QStringLiteral("١٢") << false;
    // Four visible characters but eight code units, and no digits among them, so it must be
    // refused however the length is counted.
    QTest::newRow("four combined graphemes")
        << QStringLiteral("e\u0301e\u0301e\u0301e\u0301") << false;
}

void tst_SettingsViewController::partialStringRule()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(NumericNumberFormatter::isPartialStringValid(text), valid);
    NumericNumberFormatter formatter;
    QString copy = text;
    int pos = 0;
    // Anything but Acceptable counts as refused, including Qt's Intermediate state. The validator
    // and the static rule therefore have to agree on each row.
    QCOMPARE(formatter.validate(copy, pos) == QValidator::Acceptable, valid);
    QCOMPARE(copy, text); // never rewritten
}

void tst_SettingsViewController::fieldRefusesWhatTheRuleRefuses()
{
    SettingsViewController *settings = panel();
    // Item 3 is the custom size. Without choosing it the fields stay disabled, as they are for a
    // preset.
    choose(control<QComboBox>(settings, "popupSizeButton"), 3);
    QLineEdit *width = control<QLineEdit>(settings, "customWidth");
    width->clear();
    QTest::keyClicks(width, QStringLiteral("1200"));
    QTest::keyClicks(width, QStringLiteral("5")); // a fifth character
    QCOMPARE(width->text(), QStringLiteral("1200"));
    width->clear();
    // A lone minus is not a valid partial string, so the keystroke is dropped and the field stays
    // empty instead of waiting for digits.
    QTest::keyClicks(width, QStringLiteral("-"));
    QCOMPARE(width->text(), QString());
}

// With nothing stored, the panel shows its defaults: 400 x 300, which is preset item 1, so the two
// size fields are filled in but disabled. Clear is off as there is no shortcut to remove.
void tst_SettingsViewController::emptyStoreLoad()
{
    SettingsViewController *settings = panel();
    QCOMPARE(control<QComboBox>(settings, "fontButton")->currentIndex(), 2);
    QCOMPARE(control<QComboBox>(settings, "fontSizeButton")->currentIndex(), 4);
    QCOMPARE(control<QComboBox>(settings, "popupSizeButton")->currentIndex(), 1);
    QCOMPARE(control<QLineEdit>(settings, "customWidth")->text(), QStringLiteral("400"));
    QCOMPARE(control<QLineEdit>(settings, "customHeight")->text(), QStringLiteral("300"));
    QVERIFY(!control<QLineEdit>(settings, "customWidth")->isEnabled());
    QVERIFY(!control<QLineEdit>(settings, "customHeight")->isEnabled());
    for (QCheckBox *box : {control<QCheckBox>(settings, "autostartOption"),
                           control<QCheckBox>(settings, "fixedPopupOption"),
                           control<QCheckBox>(settings, "hideMenuButtonOption"),
                           control<QCheckBox>(settings, "fiveNotesOption")})
        QVERIFY(!box->isChecked());
    QVERIFY(!control<QPushButton>(settings, "clearButton")->isEnabled());
    QVERIFY(!settings->isListening());
    QCOMPARE(settings->helperBundleName(), QStringLiteral("org.scrivlet.Scrivlet-Helper"));
    // Under the shortcut button: which route the shortcut takes here.
    QCOMPARE(settings->findChild<QLabel *>(QStringLiteral("shortcutRouteLabel"))->text(),
             QStringLiteral("route text"));
}

void tst_SettingsViewController::loadSelections_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("size");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<int>("fontItem");
    QTest::addColumn<int>("sizeItem");
    QTest::addColumn<int>("popupItem");
    // The width alone matches the 400 x 300 preset, but both sides have to match for a preset to
    // be shown, so this falls to item 3, custom. The 18 point size is item 10 of a list whose item
    // 0 is 8 points.
    QTest::newRow("400 x 200 is custom")
        << "Futura" << 18.0 << qint64(400) << qint64(200) << 3 << 10 << 3;
    QTest::newRow("600 x 400") << "SF Mono" << 8.0 << qint64(600) << qint64(400) << 4 << 0 << 2;
    // A size of 12.5 is not in the list, so the size box shows no selection at all rather than the
    // nearest entry. 300 x 200 is preset item 0.
    QTest::newRow("System") << "System" << 12.5 << qint64(300) << qint64(200) << 0 << -1 << 0;
    // An unknown family is shown as item 0. The 50 and 5000 lie outside the limits applied to
    // typed sizes, yet the fields show them unchanged: loading does not clamp.
    QTest::newRow("unknown family, 20 pt")
        << "Comic" << 20.0 << qint64(50) << qint64(5000) << 0 << -1 << 3;
}

void tst_SettingsViewController::loadSelections()
{
    QFETCH(QString, font);
    QFETCH(double, size);
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(int, fontItem);
    QFETCH(int, sizeItem);
    QFETCH(int, popupItem);
    // The values go in before panel() is called, because the controller picks its selections from
    // the store when it is built.
    QVERIFY(defaults().setString("font", font));
    QVERIFY(defaults().setDouble("fontsize", size));
    QVERIFY(defaults().setInteger("popup_width", width));
    QVERIFY(defaults().setInteger("popup_height", height));
    SettingsViewController *settings = panel();
    QCOMPARE(control<QComboBox>(settings, "fontButton")->currentIndex(), fontItem);
    QCOMPARE(control<QComboBox>(settings, "fontSizeButton")->currentIndex(), sizeItem);
    QCOMPARE(control<QComboBox>(settings, "popupSizeButton")->currentIndex(), popupItem);
    QCOMPARE(control<QLineEdit>(settings, "customWidth")->isEnabled(), popupItem == 3);
    QCOMPARE(control<QLineEdit>(settings, "customWidth")->text(), QString::number(width));
    QCOMPARE(control<QLineEdit>(settings, "customHeight")->text(), QString::number(height));
}

// Setting the controls from stored values must not trigger their write actions. Otherwise merely
// opening the window would turn defaults into stored choices, which the three missing keys would
// reveal.
void tst_SettingsViewController::loadingWritesNothing()
{
    QVERIFY(defaults().setBool("fixedpopup", true));
    QVERIFY(defaults().setBool("usefivenotes", true));
    SettingsViewController *settings = panel();
    QVERIFY(control<QCheckBox>(settings, "fixedPopupOption")->isChecked());
    QVERIFY(control<QCheckBox>(settings, "fiveNotesOption")->isChecked());
    QVERIFY(!defaults().contains("font"));
    QVERIFY(!defaults().contains("fontsize"));
    QVERIFY(!defaults().contains("popup_width"));
}

// Another program holds the store file when the window opens: the defaults
// it would read are not the user's settings, and a change could not be kept.
void tst_SettingsViewController::heldStoreFileShowsNoSettingsUntilItOpens()
{
    QVERIFY(defaults().setInteger("popup_width", 600));
    QVERIFY(defaults().setInteger("popup_height", 400));
    QVERIFY(defaults().setString("font", QStringLiteral("Times New Roman")));
    QVERIFY(defaults().setBool("usefivenotes", true));
    // The notepad refers to the defaults, so it goes first. Both must go, because this test's own
    // connection would otherwise stand in the way of the exclusive lock taken below.
    m_store->notepad.reset();
    m_store->defaults.reset();
    sqlite3 *holder = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_store->path()).constData(), &holder), SQLITE_OK);
    // Closes the second connection if a check below returns early. It is dismissed before the
    // deliberate close further down, so that the handle is not closed twice.
    auto closeHolder = qScopeGuard([&] { sqlite3_close(holder); });
    // The transaction takes the exclusive lock at once, and the update writes a row with its own
    // value, so the stored settings don't change. In exclusive locking mode the lock outlasts the
    // end of the transaction.
    QCOMPARE(sqlite3_exec(holder,
                          "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                          "UPDATE defaults SET value = value WHERE key = 'font';",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    // Opened again while the other connection holds the file, so the new defaults object starts
    // out waiting and has none of the values stored above.
    m_store->defaults = std::make_unique<UserDefaults>(m_store->path());
    m_store->notepad = std::make_unique<Notepad>(*m_store->defaults);
    QVERIFY(defaults().isWaitingForFile());

    SettingsViewController *settings = panel({QStringLiteral("Times New Roman")});
    auto *five = control<QCheckBox>(settings, "fiveNotesOption");
    QVERIFY(!control<QComboBox>(settings, "popupSizeButton")->isEnabled());
    QVERIFY(!control<QComboBox>(settings, "fontButton")->isEnabled());
    QVERIFY(!five->isEnabled());
    QVERIFY(control<QLabel>(settings, "waitingLabel")->isVisibleTo(settings));
    settings->storeDidOpen(); // still held: nothing changes
    QVERIFY(!five->isEnabled());

    QCOMPARE(sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    closeHolder.dismiss();
    sqlite3_close(holder); // an exclusive locking mode lets go with the connection
    // Opening the file and telling the panel are separate steps, in this order. The earlier
    // storeDidOpen() call, made while the file was still held, left the controls disabled; now the
    // same call reads 600 x 400, the font and the five-notes flag.
    QVERIFY(defaults().retryOpening());
    settings->storeDidOpen();
    QVERIFY(!control<QLabel>(settings, "waitingLabel")->isVisibleTo(settings));
    QCOMPARE(control<QComboBox>(settings, "popupSizeButton")->currentIndex(), 2);
    QCOMPARE(control<QComboBox>(settings, "fontButton")->currentText(),
             QStringLiteral("Times New Roman"));
    QVERIFY(five->isChecked());
    QVERIFY(five->isEnabled());
    // Ending the wait does not enable everything: each control returns to the state its setting
    // calls for, so the size fields stay off for the 600 x 400 preset and Clear stays off without
    // a shortcut.
    QVERIFY(!control<QLineEdit>(settings, "customWidth")->isEnabled());   // a preset size
    QVERIFY(!control<QPushButton>(settings, "clearButton")->isEnabled()); // no shortcut stored
    // A click after the wait must reach the newly opened store, which shows that the panel is not
    // still working with the state from before.
    QTest::mouseClick(five, Qt::LeftButton);
    QCOMPARE(defaults().boolForKey("usefivenotes"), false);
}

void tst_SettingsViewController::fontChoice_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shownItem");
    QTest::newRow("SF Mono installed") << 4 << QStringList{"SF Mono"} << "SF Mono" << 4;
    // The installed name is close to the wanted one but not the same, so it does not count. The
    // stored font is left alone and the box goes back to item 0.
    QTest::newRow("SF Mono missing") << 4 << QStringList{"San Francisco Mono"} << "before" << 0;
    // Differs only in case, which is enough to count as missing.
    QTest::newRow("Futura missing") << 3 << QStringList{"futura"} << "before" << 0;
    QTest::newRow("Times installed")
        << 1 << QStringList{"Times New Roman"} << "Times New Roman" << 1;
    // Item 0 needs no installed family, so the choice is stored even with an empty list.
    QTest::newRow("system font item") << 0 << QStringList{} << "System" << 0;
}

void tst_SettingsViewController::fontChoice()
{
    QFETCH(int, item);
    QFETCH(QStringList, installed);
    QFETCH(QString, stored);
    QFETCH(int, shownItem);
    // A marker that names none of the items. If it is still there after the pick, the choice was
    // refused without writing to the store.
    QVERIFY(defaults().setString("font", QStringLiteral("before")));
    SettingsViewController *settings = panel(installed);
    choose(control<QComboBox>(settings, "fontButton"), item);
    QCOMPARE(defaults().stringForKey("font"), stored);
    QCOMPARE(control<QComboBox>(settings, "fontButton")->currentIndex(), shownItem);
}

void tst_SettingsViewController::fontSizeChoice()
{
    SettingsViewController *settings = panel();
    choose(control<QComboBox>(settings, "fontSizeButton"), 10);
    QCOMPARE(defaults().doubleForKey("fontsize"), 18.0);
    // With no item selected the action falls back to 12 points. The value must also be stored as a
    // real number, not an integer, which the kind check below confirms.
    choose(control<QComboBox>(settings, "fontSizeButton"), -1);
    QCOMPARE(defaults().doubleForKey("fontsize"), 12.0);
    QCOMPARE(defaults().kindForKey("fontsize"), UserDefaults::Kind::Real);
}

void tst_SettingsViewController::presetSizeStoresAndFillsFields()
{
    SettingsViewController *settings = panel();
    // Custom comes first so that the fields are enabled; only then does the preset's disabling
    // them prove anything. The preset also has to replace the 400 x 300 shown until now.
    choose(control<QComboBox>(settings, "popupSizeButton"), 3);
    QVERIFY(control<QLineEdit>(settings, "customWidth")->isEnabled());
    choose(control<QComboBox>(settings, "popupSizeButton"), 2);
    QCOMPARE(defaults().integerForKey("popup_width"), 600);
    QCOMPARE(defaults().integerForKey("popup_height"), 400);
    QCOMPARE(control<QLineEdit>(settings, "customWidth")->text(), QStringLiteral("600"));
    QCOMPARE(control<QLineEdit>(settings, "customHeight")->text(), QStringLiteral("400"));
    QVERIFY(!control<QLineEdit>(settings, "customWidth")->isEnabled());
    QVERIFY(!control<QLineEdit>(settings, "customHeight")->isEnabled());
}

void tst_SettingsViewController::customBranch_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<qint64>("storedWidth"); // -1: nothing stored
    QTest::addColumn<qint64>("storedHeight");
    QTest::addColumn<QString>("shownWidth");
    QTest::addColumn<QString>("shownHeight");
    QTest::newRow("800 x 600") << "800"
                               << "600" << qint64(800) << qint64(600) << "800"
                               << "600";
    // The text parses as zero and is raised to the minimum, which differs by side: 300 for the
    // width and 100 for the height.
    QTest::newRow("-0 is the minimum") << "-0"
                                       << "-0" << qint64(300) << qint64(100) << "300"
                                       << "100";
    // Leading zeros are dropped in parsing: 0299 becomes 299, one short of the minimum, and is
    // raised to 300; 50 is raised to 100.
    QTest::newRow("0299 and 50") << "0299"
                                 << "50" << qint64(300) << qint64(100) << "300"
                                 << "100";
    // The largest number four characters can hold is cut down to 1200, the same upper limit for
    // both sides. The fields show the stored value afterwards, not what was typed.
    QTest::newRow("four nines") << "9999"
                                << "9999" << qint64(1200) << qint64(1200) << "1200"
                                << "1200";
    QTest::newRow("plus sign dropped") << "+700"
                                       << "+0500" << qint64(700) << qint64(500) << "700"
                                       << "500";
    // One empty field stops the whole change, so neither side is stored. The empty width goes back
    // to the stored 250, while the typed 500 stays in the height field unsaved.
    QTest::newRow("empty width drops the height change")
        << ""
        << "500" << qint64(-1) << qint64(-1) << "250"
        << "500";
    // The same rule the other way round: 700 stays visible but is not stored, and the height
    // returns to 260.
    QTest::newRow("empty height") << "700"
                                  << "" << qint64(-1) << qint64(-1) << "700"
                                  << "260";
}

void tst_SettingsViewController::customBranch()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(qint64, storedWidth);
    QFETCH(qint64, storedHeight);
    QFETCH(QString, shownWidth);
    QFETCH(QString, shownHeight);
    // 250 x 260 matches no preset, so the panel opens on custom with its fields enabled. These are
    // also the values expected to remain when a row stores nothing.
    QVERIFY(defaults().setInteger("popup_width", 250));
    QVERIFY(defaults().setInteger("popup_height", 260));
    SettingsViewController *settings = panel();
    QCOMPARE(control<QComboBox>(settings, "popupSizeButton")->currentIndex(), 3);
    control<QLineEdit>(settings, "customWidth")->setText(width);
    control<QLineEdit>(settings, "customHeight")->setText(height);
    // Calls the apply action directly with no sender, so the result does not depend on focus or on
    // which field was edited last.
    settings->updatePopupSizeWithSender(nullptr);
    QCOMPARE(defaults().integerForKey("popup_width"), storedWidth < 0 ? 250 : storedWidth);
    QCOMPARE(defaults().integerForKey("popup_height"), storedHeight < 0 ? 260 : storedHeight);
    QCOMPARE(control<QLineEdit>(settings, "customWidth")->text(), shownWidth);
    QCOMPARE(control<QLineEdit>(settings, "customHeight")->text(), shownHeight);
    QVERIFY(control<QLineEdit>(settings, "customWidth")->isEnabled());
}

void tst_SettingsViewController::returnInAFieldAppliesTheSize()
{
    SettingsViewController *settings = panel();
    choose(control<QComboBox>(settings, "popupSizeButton"), 3);
    control<QLineEdit>(settings, "customWidth")->setText(QStringLiteral("500"));
    control<QLineEdit>(settings, "customHeight")->setText(QStringLiteral("450"));
    // Return in one field applies both: the width was only typed into its own field and is stored
    // along with the height.
    QTest::keyClick(control<QLineEdit>(settings, "customHeight"), Qt::Key_Return);
    QCOMPARE(defaults().integerForKey("popup_width"), 500);
    QCOMPARE(defaults().integerForKey("popup_height"), 450);
}

void tst_SettingsViewController::closingAppliesTypedSize()
{
    SettingsViewController *settings = panel();
    settings->show();
    choose(control<QComboBox>(settings, "popupSizeButton"), 3);
    control<QLineEdit>(settings, "customWidth")->setText(QStringLiteral("900"));
    control<QLineEdit>(settings, "customHeight")->setText(QStringLiteral("700"));
    // Text put in a field is not stored by itself. The key is either still absent or holds the 400
    // of the starting size, depending on whether picking custom wrote anything; in neither case is
    // it 900.
    QVERIFY(!defaults().contains("popup_width") || defaults().integerForKey("popup_width") == 400);
    settings->close();
    QCOMPARE(defaults().integerForKey("popup_width"), 900);
    QCOMPARE(defaults().integerForKey("popup_height"), 700);
}

void tst_SettingsViewController::closingAnEarlierWindowKeepsALaterSize_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<qint64>("storedWidth");
    QTest::addColumn<qint64>("storedHeight");
    // The empty texts mean that nothing is typed into the later window; picking item 2 alone
    // stores 600 x 400.
    QTest::newRow("preset in the later window") << 2 << ""
                                                << "" << qint64(600) << qint64(400);
    QTest::newRow("custom in the later window") << 3 << "900"
                                                << "700" << qint64(900) << qint64(700);
}

// Two settings windows open: the earlier one, closed last, stores nothing
// it did not change, so the size chosen in the later one stays.
void tst_SettingsViewController::closingAnEarlierWindowKeepsALaterSize()
{
    QFETCH(int, item);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(qint64, storedWidth);
    QFETCH(qint64, storedHeight);
    // Loaded while nothing is stored, so this window shows 400 x 300 to the end. Were it to store
    // its fields on closing regardless, that size would replace the later window's choice.
    SettingsViewController *earlier = panel();
    earlier->show();
    // Built on the stack rather than with panel(), which would destroy the earlier controller. Its
    // font list callback is left empty, as no font is picked here.
    SettingsViewController later(
        SettingsContext{m_store->notepad.get(), &m_registrar, &m_loginItems, &m_running, {}});
    later.show();
    choose(control<QComboBox>(&later, "popupSizeButton"), item);
    if (!width.isEmpty()) {
        control<QLineEdit>(&later, "customWidth")->setText(width);
        control<QLineEdit>(&later, "customHeight")->setText(height);
    }
    later.close();
    // Checked once before the earlier window closes, to tell a size that was never stored from one
    // that was overwritten afterwards.
    QCOMPARE(defaults().integerForKey("popup_width"), storedWidth);
    earlier->close();
    QCOMPARE(defaults().integerForKey("popup_width"), storedWidth);
    QCOMPARE(defaults().integerForKey("popup_height"), storedHeight);
}

void tst_SettingsViewController::checkboxesWriteFlags()
{
    SettingsViewController *settings = panel();
    QTest::mouseClick(control<QCheckBox>(settings, "fixedPopupOption"), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>(settings, "hideMenuButtonOption"), Qt::LeftButton);
    QCOMPARE(defaults().boolForKey("fixedpopup"), true);
    QCOMPARE(defaults().boolForKey("hidemenubutton"), true);
    // The second click has to store false; a handler that only ever wrote true would pass the
    // checks above.
    QTest::mouseClick(control<QCheckBox>(settings, "fixedPopupOption"), Qt::LeftButton);
    QCOMPARE(defaults().boolForKey("fixedpopup"), false);
}

void tst_SettingsViewController::fiveNotesOffMakesNoteOneCurrent()
{
    QVERIFY(defaults().setBool("usefivenotes", true));
    // Note 5 can't stay current once the five notes are switched off, so the same click must move
    // the current note back to 1. Otherwise the store would point at a note that is no longer
    // offered.
    QVERIFY(defaults().setInteger("current-note", 5));
    SettingsViewController *settings = panel();
    QTest::mouseClick(control<QCheckBox>(settings, "fiveNotesOption"), Qt::LeftButton);
    QCOMPARE(defaults().boolForKey("usefivenotes"), false);
    QCOMPARE(defaults().integerForKey("current-note"), 1);
}

void tst_SettingsViewController::storedShortcutShownOnLoad()
{
    GlobalKeybindPreferences keybinding;
    // The record's command flag is shown as Ctrl on the button, and the letter is stored in lower
    // case but shown in upper case: command and shift with "k" read "Ctrl+Shift+K".
    keybinding.command = keybinding.shift = true;
    keybinding.characters = QStringLiteral("k");
    QVERIFY(m_store->notepad->saveKeybinding(keybinding));
    SettingsViewController *settings = panel();
    QCOMPARE(control<QPushButton>(settings, "shortcutButton")->text(),
             QStringLiteral("Ctrl+Shift+K"));
    QVERIFY(control<QPushButton>(settings, "clearButton")->isEnabled());
}

void tst_SettingsViewController::metricStandInsCountAsInstalled_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("standIn"); // installed for it (fonts-liberation2); empty: none
    QTest::addColumn<bool>("installed");
    QTest::newRow("Courier New") << "Courier New"
                                 << "Liberation Mono" << true;
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif" << true;
    QTest::newRow("Futura: no stand-in") << "Futura"
                                         << "" << false;
    QTest::newRow("SF Mono: no stand-in") << "SF Mono"
                                          << "" << false;
}

// Debian has none of the four named families; the desktop's font setup draws
// two of them with metric-compatible stand-ins, which makes them choosable.
void tst_SettingsViewController::metricStandInsCountAsInstalled()
{
    QFETCH(QString, family);
    QFETCH(QString, standIn);
    QFETCH(bool, installed);
    const QStringList families = SettingsViewController::installedFamiliesFromFontDatabase();
    if (!standIn.isEmpty() && !families.contains(standIn))
        QSKIP("the metric-compatible fonts (fonts-liberation2) are not installed");
    if (families.count(family) && !standIn.isEmpty() && QFontDatabase::families().contains(family))
        QSKIP("the family itself is installed here");
    QCOMPARE(families.contains(family), installed);
    QCOMPARE(families.count(family) <= 1, true);
}

// Qt writes a family as "Name [Foundry]" when several foundries provide the same name. Choices are
// matched by exact name, so a suffix left in place would make an installed font look missing.
void tst_SettingsViewController::foundrySuffixIsStripped()
{
    const QStringList families = SettingsViewController::installedFamiliesFromFontDatabase();
    // With an empty list the loop below would pass without checking anything.
    QVERIFY(!families.isEmpty());
    for (const QString &family : families)
        QVERIFY2(!family.endsWith(u']'), qPrintable(family));
}

void tst_SettingsViewController::recordFromKeyEvent_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<quint32>("nativeModifiers");
    QTest::addColumn<quint32>("carbon");
    QTest::addColumn<QString>("flags"); // the set flags, in description order
    QTest::addColumn<QString>("characters");
    const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier,
              meta = Qt::MetaModifier;
    // The carbon value is a sum of one bit per modifier: 0x100 for Ctrl, 0x200 for Shift, 0x800
    // for Alt and 0x1000 for Super. Here 0x100 + 0x800 gives 0x900. The symbols follow the
    // record's own flags, so Ctrl appears as ⌘ and Super as ⌃.
    QTest::newRow("Ctrl+Alt+K") << int(Qt::Key_K) << (ctrl | alt) << 0x0cu << 0x900u << "⌥⌘"
                                << "k";
    QTest::newRow("Ctrl+Shift+F5") << int(Qt::Key_F5) << (ctrl | shift) << 0x05u << 0x300u << "⌘⇧"
                                   << "F5";
    QTest::newRow("Super+Space") << int(Qt::Key_Space) << meta << 0x40u << 0x1000u << "⌃"
                                 << "Space";
    // Qt reports no modifier for Caps Lock, so the flag can come only from the native bit 0x02. It
    // appears in the description but adds nothing to the carbon value.
    QTest::newRow("Caps Lock on, k") << int(Qt::Key_K) << 0 << 0x02u << 0x0u << "⇪"
                                     << "k";
    QTest::newRow("plain Tab") << int(Qt::Key_Tab) << 0 << 0x0u << 0x0u << ""
                               << "Tab";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 0x0u << 0x0u << ""
                            << "Esc";
    QTest::newRow("digit with Ctrl") << int(Qt::Key_7) << ctrl << 0x04u << 0x100u << "⌘"
                                     << "7";
    // German QWERTZ's ^ key and ´ key are dead keys, which Qt has no names for.
    QTest::newRow("dead circumflex")
        << int(Qt::Key_Dead_Circumflex) << (ctrl | alt) << 0x0cu << 0x900u << "⌥⌘"
        << "dead_circumflex";
    QTest::newRow("dead acute") << int(Qt::Key_Dead_Acute) << (meta | shift) << 0x41u << 0x1200u
                                << "⌃⇧"
                                << "dead_acute";
}

void tst_SettingsViewController::recordFromKeyEvent()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(quint32, nativeModifiers);
    QFETCH(quint32, carbon);
    QFETCH(QString, flags);
    QFETCH(QString, characters);
    const QKeyEvent event = keyEvent(key, Qt::KeyboardModifiers(modifiers), 45, nativeModifiers);
    const GlobalKeybindPreferences record = ShortcutRecorder::record(event);
    QCOMPARE(record.carbonFlags, carbon);
    QCOMPARE(record.keyCode, 45u);
    QCOMPARE(record.characters, characters);
    // The function flag stays off in each row, including the one for F5, whose name is carried by
    // the characters alone.
    QVERIFY(!record.function);
    // The description is the flag symbols followed by the key name in upper case, so Ctrl+Shift+F5
    // gives "⌘⇧F5" and Super+Space gives "⌃SPACE".
    QCOMPARE(record.description(), flags + characters.toUpper());
    QVERIFY(record.toJson().has_value()); // it can be stored
}

void tst_SettingsViewController::registerClearsAndListensWithDeferredHighlight()
{
    // Stored without modifiers, so the button reads just "K". The record is there to show that
    // starting to record removes it.
    GlobalKeybindPreferences stored;
    stored.characters = QStringLiteral("k");
    QVERIFY(m_store->notepad->saveKeybinding(stored));
    SettingsViewController *settings = panel();
    settings->show();
    QCOMPARE(control<QPushButton>(settings, "shortcutButton")->text(), QStringLiteral("K"));

    QTest::mouseClick(control<QPushButton>(settings, "shortcutButton"), Qt::LeftButton);
    QVERIFY(settings->isListening());
    // The old shortcut leaves the store as soon as recording starts, not when a new one is taken.
    // The registrar is cleared at the same time, so the old keys are not caught while the user
    // presses new ones.
    QVERIFY(!defaults().contains("keybinding"));
    QCOMPARE(control<QPushButton>(settings, "shortcutButton")->text(),
             QStringLiteral("Press a shortcut… (Esc to cancel)"));
    QCOMPARE(m_registrar.clears, 1);
    QVERIFY(control<QPushButton>(settings, "clearButton")->isEnabled());
    QVERIFY(!control<QPushButton>(settings, "shortcutButton")
                 ->isDown()); // not yet: after the click is handled
    // The button raises itself when the mouse is released, which would undo a highlight set during
    // the click. It is therefore set once control is back in the event loop, and the test has to
    // wait for it.
    QTRY_VERIFY(control<QPushButton>(settings, "shortcutButton")->isDown());
}

void tst_SettingsViewController::keyPressWhileRecordingSavesAndRegisters()
{
    SettingsViewController *settings = panel();
    settings->show();
    settings->registerShortcutWithSender(nullptr);
    // Waits for the delayed highlight before pressing the key. Otherwise the later check that the
    // button is up could pass simply because it had never gone down.
    QTRY_VERIFY(control<QPushButton>(settings, "shortcutButton")->isDown());
    // Capturing starts only now, so the single line expected below must come from the key press
    // and not from building the panel or starting to record.
    StdoutCapture out;
    QVERIFY(
        settings->keyDown(keyEvent(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45, 0x0c)));
    QVERIFY(!settings->isListening());
    QTRY_VERIFY(!control<QPushButton>(settings, "shortcutButton")->isDown());
    QCOMPARE(out.lines(), QStringList{QStringLiteral("keybinding saved")});
    const auto stored = m_store->notepad->loadKeybinding();
    QVERIFY(stored);
    // Ctrl is stored as command and Alt as option, while the record's control flag belongs to
    // Super and stays off. The carbon value 0x900 says the same in bits.
    QVERIFY(stored->command && stored->option && !stored->control && !stored->shift);
    QCOMPARE(stored->carbonFlags, 0x900u);
    QCOMPARE(control<QPushButton>(settings, "shortcutButton")->text(),
             QStringLiteral("Ctrl+Alt+K"));
    QVERIFY(control<QPushButton>(settings, "clearButton")->isEnabled());
    // Saving is not enough: the shortcut must also be registered straight away with the scan code
    // 45 and the same flags, or it would not work until something registered it later.
    QVERIFY(m_registrar.registered);
    QCOMPARE(std::get<0>(*m_registrar.registered), 45u);
    QCOMPARE(std::get<1>(*m_registrar.registered), 0x900u);
}

void tst_SettingsViewController::modifierAloneDoesNotEndRecording()
{
    SettingsViewController *settings = panel();
    settings->registerShortcutWithSender(nullptr);
    // A modifier is pressed on the way to a full shortcut, so keyDown() returns false and
    // recording goes on. A refused ordinary key differs: there it returns true, as
    // recorderTakesOnlyShortcuts() shows.
    for (int key : {int(Qt::Key_Control), int(Qt::Key_Alt), int(Qt::Key_Shift),
                    int(Qt::Key_Super_L), int(Qt::Key_CapsLock)})
        QVERIFY(!settings->keyDown(keyEvent(key, Qt::NoModifier, 37)));
    QVERIFY(settings->isListening());
    QVERIFY(!defaults().contains("keybinding"));
}

void tst_SettingsViewController::keyPressWhileNotRecordingChangesNothing()
{
    SettingsViewController *settings = panel();
    // Returning false leaves the key to normal handling. Ctrl+K would be taken while recording, so
    // it is the listening state alone that turns it away.
    QVERIFY(!settings->keyDown(keyEvent(Qt::Key_K, Qt::ControlModifier, 45)));
    QVERIFY(!defaults().contains("keybinding"));
    QVERIFY(!m_registrar.registered);
}

void tst_SettingsViewController::unregisterWithNothingStored()
{
    SettingsViewController *settings = panel();
    // A wrong label put there on purpose: the action has to set the text again even when there is
    // no stored shortcut to remove. The registrar is cleared in that case too.
    control<QPushButton>(settings, "shortcutButton")->setText(QStringLiteral("stale"));
    settings->unregisterShortcutWithSender(nullptr);
    QCOMPARE(control<QPushButton>(settings, "shortcutButton")->text(),
             QStringLiteral("Record Shortcut"));
    QVERIFY(!defaults().contains("keybinding"));
    QCOMPARE(m_registrar.clears, 1);
    QVERIFY(!settings->isListening());
}

// While recording the window takes every key: Tab moves no focus and Escape
// closes nothing. Bare Tab is no shortcut (it would be taken from every
// program); Escape cancels and brings the shortcut from before back.
void tst_SettingsViewController::windowTakesTabAndEscapeWhileRecording()
{
    GlobalKeybindPreferences before;
    before.command = before.option = true;
    // The carbon value is set to agree with the two flags, because after Escape the registrar is
    // checked for this number and not for the flags.
    before.carbonFlags = 0x900;
    before.characters = QStringLiteral("k");
    before.keyCode = 45;
    QVERIFY(m_store->notepad->saveKeybinding(before));
    SettingsContext context{m_store->notepad.get(), &m_registrar, &m_loginItems, &m_running, [] {
                                return QStringList();
                            }};
    auto *settings = new SettingsViewController(context);
    // The pointer turns null if the window is destroyed, so the check after Escape can tell a
    // window still open from one already deleted.
    QPointer<SettingsWindowController> window = new SettingsWindowController(settings);
    window->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Puts the focus on a control that Tab would normally leave, so that a Tab slipping through
    // would show as a change of focus.
    control<QComboBox>(settings, "fontButton")->setFocus();

    QTest::mouseClick(control<QPushButton>(settings, "shortcutButton"), Qt::LeftButton);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    // Sent to the focused widget, as a real key press would be, so the window has to step in
    // before that widget or Qt's focus handling acts on it.
    QTest::keyClick(focus, Qt::Key_Tab);
    QVERIFY(settings->isListening());             // refused: still waiting for a shortcut
    QCOMPARE(QApplication::focusWidget(), focus); // Tab moved no focus
    // Space, refused too, released over the pressed-looking button clicks it:
    // the recording goes on and still knows what was before.
    control<QPushButton>(settings, "shortcutButton")->setFocus();
    QTest::keyClick(control<QPushButton>(settings, "shortcutButton"), Qt::Key_Space);
    // The store no longer holds the old shortcut at this point. Starting the recording over must
    // keep the one remembered from the first click; reading the store again would find none, and
    // Escape would have nothing to bring back.
    QTest::mouseClick(control<QPushButton>(settings, "shortcutButton"), Qt::LeftButton);
    QVERIFY(settings->isListening());
    focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(!settings->isListening());
    QVERIFY(window && window->isVisible()); // Escape was taken, nothing closed
    QCOMPARE(control<QPushButton>(settings, "shortcutButton")->text(),
             QStringLiteral("Ctrl+Alt+K"));
    // Cancelling has to undo all three effects of starting: the button's text, the stored record
    // and the registration.
    QCOMPARE(m_store->notepad->loadKeybinding()->characters, QStringLiteral("k"));
    QVERIFY(m_registrar.registered);
    QCOMPARE(std::get<1>(*m_registrar.registered), 0x900u);
    window->close();
}

// A key that types or edits text is refused when pressed alone or with just Shift, because a
// global shortcut on it would take it from normal typing. Ctrl, Alt or Super makes it acceptable,
// while F5, Insert and media keys are taken even alone.
void tst_SettingsViewController::recorderTakesOnlyShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<uint>("nativeModifiers"); // the X state: 0x04 Control, 0x80 Mod5
    const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier,
              meta = Qt::MetaModifier;
    QTest::newRow("a letter") << int(Qt::Key_K) << 0 << false << 0u;
    QTest::newRow("Shift and a letter") << int(Qt::Key_K) << shift << false << 0u;
    QTest::newRow("a digit") << int(Qt::Key_7) << 0 << false << 0u;
    QTest::newRow("punctuation") << int(Qt::Key_Comma) << 0 << false << 0u;
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << false << 0u;
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << false << 0u;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << false << 0u;
    QTest::newRow("BackSpace") << int(Qt::Key_Backspace) << 0 << false << 0u;
    QTest::newRow("Ctrl+K") << int(Qt::Key_K) << ctrl << true << 0u;
    QTest::newRow("Alt+Space") << int(Qt::Key_Space) << alt << true << 0u;
    QTest::newRow("Super+Return") << int(Qt::Key_Return) << meta << true << 0u;
    QTest::newRow("Ctrl+Shift+7") << int(Qt::Key_7) << (ctrl | shift) << true << 0u;
    QTest::newRow("F5 alone") << int(Qt::Key_F5) << 0 << true << 0u;
    QTest::newRow("Shift+F12") << int(Qt::Key_F12) << shift << true << 0u;
    QTest::newRow("a media key") << int(Qt::Key_MediaPlay) << 0 << true << 0u;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << true << 0u;
    // AltGr is on Mod5 (or Mod3), and no modifier to Qt: taken, the record
    // would be Ctrl+K and Ctrl+K would be grabbed.
    QTest::newRow("Ctrl+AltGr+K") << int(Qt::Key_K) << ctrl << false << 0x84u;
    QTest::newRow("Ctrl+AltGr+K, AltGr on Mod3") << int(Qt::Key_K) << ctrl << false << 0x24u;
    // Lock keys must not be mistaken for AltGr: NumLock adds 0x10 to Control's 0x04 and Caps Lock
    // adds 0x02, and the shortcut is still taken.
    QTest::newRow("Ctrl+K, NumLock on") << int(Qt::Key_K) << ctrl << true << 0x14u;
    QTest::newRow("Ctrl+K, Caps Lock on") << int(Qt::Key_K) << ctrl << true << 0x06u;
    // The same Mod5 bit as in the AltGr row, but here Qt reports Super, which accounts for the
    // bit, so the shortcut is taken.
    QTest::newRow("Super+K, Super on Mod5") << int(Qt::Key_K) << meta << true << 0x80u;
}

void tst_SettingsViewController::recorderTakesOnlyShortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, taken);
    QFETCH(uint, nativeModifiers);
    SettingsViewController *settings = panel();
    settings->registerShortcutWithSender(nullptr);
    // True for refused keys too: while recording, the key is used up either way. Whether it was
    // accepted shows only in the three checks below, which must agree with each other.
    QVERIFY(
        settings->keyDown(keyEvent(key, Qt::KeyboardModifiers(modifiers), 45, nativeModifiers)));
    QCOMPARE(settings->isListening(), !taken);
    QCOMPARE(defaults().contains("keybinding"), taken);
    QCOMPARE(m_registrar.registered.has_value(), taken);
}

void tst_SettingsViewController::escapeWithNothingBeforeLeavesNone()
{
    SettingsViewController *settings = panel();
    QCOMPARE(control<QPushButton>(settings, "shortcutButton")->text(),
             QStringLiteral("Record Shortcut"));
    settings->registerShortcutWithSender(nullptr);
    // Escape alone cancels and is never recorded itself. With no earlier shortcut, nothing may be
    // written back, not even an empty record.
    QVERIFY(settings->keyDown(keyEvent(Qt::Key_Escape, Qt::NoModifier, 9)));
    QVERIFY(!settings->isListening());
    QVERIFY(!defaults().contains("keybinding"));
    QCOMPARE(control<QPushButton>(settings, "shortcutButton")->text(),
             QStringLiteral("Record Shortcut"));
}

void tst_SettingsViewController::keyboardRecordingEndsOnTheShortcutButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a shortcut taken")
        << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt+K";
    // The stored shortcut is on J and the recorded one on K, so the button's text tells whether
    // the old one came back or a new one was taken.
    QTest::newRow("Escape, the one before back") << int(Qt::Key_Escape) << 0 << "Ctrl+Alt+J";
}

// Space on the focused button records; the keys go to the window meanwhile.
// Afterwards the focus is on the button again, as a keyboard user left it
// (Tab goes on to Clear), not on the window (Tab started over at the top).
void tst_SettingsViewController::keyboardRecordingEndsOnTheShortcutButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, shown);
    GlobalKeybindPreferences before;
    before.command = before.option = true;
    before.carbonFlags = 0x900;
    before.characters = QStringLiteral("j");
    before.keyCode = 44;
    QVERIFY(m_store->notepad->saveKeybinding(before));
    SettingsContext context{m_store->notepad.get(), &m_registrar, &m_loginItems, &m_running, [] {
                                return QStringList();
                            }};
    auto *settings = new SettingsViewController(context);
    QPointer<SettingsWindowController> window = new SettingsWindowController(settings);
    // Deletes the window when a failed check returns early as well; the pointer is null if the
    // window is already gone, and deleting null does nothing.
    const auto guard = qScopeGuard([&] { delete window; });
    window->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *button = control<QPushButton>(settings, "shortcutButton");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(settings->isListening());
    // Waits until the delayed highlight has been applied, so that the later check for a raised
    // button really sees it being released.
    QTRY_VERIFY(button->isDown());
    // The native state 0x0c goes with both rows, so Escape arrives with Control and Alt set
    // natively while Qt reports no modifiers, and it still has to cancel.
    QKeyEvent press = keyEvent(key, Qt::KeyboardModifiers(modifiers), 45, 0x0c);
    // Sent as an event built by hand, because the scan code and native modifiers are needed, and
    // to whichever widget has the focus during recording, which need not be the button.
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QVERIFY(!settings->isListening());
    QCOMPARE(button->text(), shown);
    // Waited for rather than checked at once, since the focus may come back only after the key
    // press has been handled.
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QVERIFY(!button->isDown());
    // Once recording is over, Tab must move the focus again; going to Clear shows that it
    // continues from the shortcut button.
    QTest::keyClick(button, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QPushButton>(settings, "clearButton"));
}

// These tests create real widgets and windows, so they need a full QApplication, and the ones that
// wait for an active window also need a platform that can activate one.
QTEST_MAIN(tst_SettingsViewController)
#include "tst_SettingsViewController.moc"
