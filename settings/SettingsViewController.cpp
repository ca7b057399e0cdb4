// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsViewController.h"

#include "BuildConfig.h"
#include "platform/base/Console.h"
#include "platform/base/Logging.h"
#include "platform/base/LoginItems.h"
#include "platform/base/RunningApplications.h"
#include "platform/gui/DesktopBinding.h"
#include "settings/NumericNumberFormatter.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutRegistrar.h"
#include "store/NamedFonts.h"
#include "store/Notepad.h"
#include "ui_SettingsViewController.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPointer>
#include <QRegularExpression>

namespace {

struct PresetSize
{
    qint64 width;
    qint64 height;
};
constexpr PresetSize kPresets[] = {{300, 200}, {400, 300}, {600, 400}};
constexpr int kCustomItem = 3;

// A recorded "&" is a character, not a mnemonic marker.
QString buttonTitle(QString description)
{
    return description.replace(u'&', QStringLiteral("&&"));
}

void warnIfFailed(bool stored, const char *what)
{
    if (!stored)
        qCWarning(lcSettings) << "could not store" << what;
}

} // namespace

SettingsViewController::SettingsViewController(const SettingsContext &context, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::SettingsViewController>())
    , m_context(context)
    , m_helperBundleName(QLatin1String(BuildConfig::helperBundleId))
{
    Q_ASSERT(context.notepad);
    if (!m_context.installedFamilies)
        m_context.installedFamilies = &SettingsViewController::installedFamiliesFromFontDatabase;
    m_ui->setupUi(this);
    // Keys such as "<Control><Alt>k" are text, never markup.
    m_ui->shortcutRouteLabel->setTextFormat(Qt::PlainText);
    m_ui->desktopLine->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // User actions only: filling the controls on load must write nothing.
    connect(m_ui->popupSizeButton, &QComboBox::activated, this,
            [this] { updatePopupSizeWithSender(m_ui->popupSizeButton); });
    connect(m_ui->fontButton, &QComboBox::activated, this,
            [this] { updateFontWithSender(m_ui->fontButton); });
    connect(m_ui->fontSizeButton, &QComboBox::activated, this,
            [this] { updateFontSizeWithSender(m_ui->fontSizeButton); });
    connect(m_ui->autostartOption, &QCheckBox::clicked, this,
            [this] { updateAutostartOptionWithSender(m_ui->autostartOption); });
    connect(m_ui->fixedPopupOption, &QCheckBox::clicked, this,
            [this] { updateFixedPopupWithSender(m_ui->fixedPopupOption); });
    connect(m_ui->hideMenuButtonOption, &QCheckBox::clicked, this,
            [this] { updateHideMenuButtonWithSender(m_ui->hideMenuButtonOption); });
    connect(m_ui->fiveNotesOption, &QCheckBox::clicked, this,
            [this] { updateFiveNotesWithSender(m_ui->fiveNotesOption); });
    connect(m_ui->shortcutButton, &QPushButton::clicked, this,
            [this] { registerShortcutWithSender(m_ui->shortcutButton); });
    connect(m_ui->clearButton, &QPushButton::clicked, this, [this] {
        unregisterShortcutWithSender(m_ui->clearButton);
        // Cleared, not re-recorded: the desktop's own binding goes as well.
        if (m_context.registrar)
            m_context.registrar->forgetShortcut();
    });
    connect(m_ui->addToDesktopButton, &QPushButton::clicked, this, [this] {
        if (DesktopBinding *binding = desktopBinding())
            (void)binding->addToDesktop(); // the route line says how it went
    });
    connect(m_ui->copyLineButton, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_ui->desktopLine->text());
        m_ui->copyLineButton->setText(tr("Copied"));
    });
    // Return in a size field applies the size at once.
    for (QLineEdit *field : {m_ui->customWidth, m_ui->customHeight})
        connect(field, &QLineEdit::returnPressed, this,
                [this, field] { updatePopupSizeWithSender(field); });

    m_ui->customWidth->setValidator(new NumericNumberFormatter(m_ui->customWidth));
    m_ui->customHeight->setValidator(new NumericNumberFormatter(m_ui->customHeight));
    viewDidLoad();
}

SettingsViewController::~SettingsViewController() = default;

QStringList SettingsViewController::installedFamiliesFromFontDatabase()
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    QStringList families = QFontDatabase::families();
    for (QString &family : families)
        family.remove(foundry);
    // A family the desktop's font configuration draws with a stand-in of its
    // own (fontconfig's metric aliases: Liberation Mono for Courier New) is
    // there as far as the user can see, and the editor draws it so too. One
    // it knows nothing of falls back to the same font any unknown name gets.
    const QString fallback = QFontInfo(QFont(QStringLiteral("Scrivlet No Such Family"))).family();
    for (const NamedFont &named : namedFonts) {
        const QString family = named.family;
        if (families.contains(family))
            continue;
        const QString drawnWith = QFontInfo(QFont(family)).family();
        if (!drawnWith.isEmpty() && drawnWith != fallback && families.contains(drawnWith))
            families << family;
    }
    return families;
}

QString SettingsViewController::familyForTitle(const QString &title)
{
    for (const NamedFont &named : namedFonts) {
        if (title == named.title)
            return named.family;
    }
    return QStringLiteral("System");
}

void SettingsViewController::viewDidLoad()
{
    Notepad &notepad = *m_context.notepad;
    if (notepad.isWaitingForFile()) {
        holdBackWhileWaiting();
        return;
    }
    const QString family = notepad.font();
    const double fontSize = notepad.fontSize();
    const qint64 width = notepad.popupWidth();
    const qint64 height = notepad.popupHeight();

    int sizeItem = kCustomItem;
    for (int i = 0; i < kCustomItem; ++i) {
        if (kPresets[i].width == width && kPresets[i].height == height)
            sizeItem = i;
    }
    m_ui->popupSizeButton->setCurrentIndex(sizeItem);
    if (sizeItem == kCustomItem) {
        m_ui->customWidth->setEnabled(true);
        m_ui->customHeight->setEnabled(true);
    }
    m_ui->customWidth->setText(QString::number(width));
    m_ui->customHeight->setText(QString::number(height));
    m_sizeSettled = sizeControls();

    int fontItem = 0; // the system font
    for (size_t i = 0; i < namedFonts.size(); ++i) {
        if (family == namedFonts[i].family)
            fontItem = int(i) + 1;
    }
    m_ui->fontButton->setCurrentIndex(fontItem);

    // A size outside the list shows no selection.
    const bool listed = fontSize >= 8 && fontSize <= 18 && fontSize == std::floor(fontSize);
    m_ui->fontSizeButton->setCurrentIndex(listed ? int(fontSize) - 8 : -1);

    // Start at login shows as on while the login helper runs.
    if (m_context.running && m_context.running->isRunning(m_helperBundleName))
        m_ui->autostartOption->setChecked(true);

    if (notepad.isFixedPopup())
        m_ui->fixedPopupOption->setChecked(true);
    if (notepad.hidesMenuButton())
        m_ui->hideMenuButtonOption->setChecked(true);
    if (notepad.usesFiveNotes())
        m_ui->fiveNotesOption->setChecked(true);

    m_shown = notepad.loadKeybinding();
    if (m_shown) {
        m_ui->shortcutButton->setText(buttonTitle(m_shown->displayName()));
        m_ui->clearButton->setEnabled(true);
    } else {
        m_ui->shortcutButton->setText(tr("Record Shortcut"));
    }
    updateShortcutRoute();
}

void SettingsViewController::holdBackWhileWaiting()
{
    m_ui->waitingLabel->show();
    updateShortcutRoute(); // how the keys reach us is no setting of the store
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child != m_ui->waitingLabel && child->isEnabled()) {
            child->setEnabled(false);
            m_heldBack.append(child);
        }
    }
    m_sizeSettled = sizeControls(); // nothing to apply when it closes
}

void SettingsViewController::storeDidOpen()
{
    if (m_heldBack.isEmpty() || m_context.notepad->isWaitingForFile())
        return;
    m_ui->waitingLabel->hide();
    for (const QPointer<QWidget> &control : std::exchange(m_heldBack, {})) {
        if (control)
            control->setEnabled(true);
    }
    viewDidLoad();
}

DesktopBinding *SettingsViewController::desktopBinding() const
{
    return m_context.registrar ? m_context.registrar->desktopBinding() : nullptr;
}

void SettingsViewController::updateShortcutRoute()
{
    if (m_context.registrar) {
        const QString route = m_context.registrar->shortcutRoute();
        m_ui->shortcutRouteLabel->setText(route);
        // A screen reader on the button hears what became of its keys too.
        m_ui->shortcutButton->setAccessibleDescription(route);
    }
    const DesktopBinding *binding = desktopBinding();
    const QString line = binding ? binding->lineToCopy() : QString();
    if (line != m_ui->desktopLine->text())
        m_ui->copyLineButton->setText(tr("C&opy"));
    m_ui->desktopLine->setText(line);
    m_ui->desktopLine->setCursorPosition(0); // the keys first, the path after
    m_ui->desktopLine->setVisible(!line.isEmpty());
    m_ui->copyLineButton->setVisible(!line.isEmpty());
    m_ui->addToDesktopButton->setVisible(binding && binding->canAdd());
}

void SettingsViewController::scheduleHighlightUpdate()
{
    // After the click or key press now being handled, which would undo it.
    QMetaObject::invokeMethod(
        this,
        [panel = QPointer<SettingsViewController>(this), on = m_listening] {
            if (!panel)
                return;
            QPushButton *button = panel->m_ui->shortcutButton;
            button->setDown(on);
            // The window held the focus to take the keys; once they are taken
            // (or Escape), the keyboard and a screen reader are back on the
            // button, which says what was recorded, not on the window.
            QWidget *window = panel->window();
            if (!on && window->focusWidget() == window)
                button->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void SettingsViewController::registerShortcutWithSender(QObject *sender)
{
    // Already recording: the button shows pressed, and releasing Space (a
    // refused key) over it clicks it again; that must not forget what was before.
    if (m_listening)
        return;
    m_beforeRecording = m_shown; // Escape brings it back
    unregisterShortcutWithSender(sender);
    m_listening = true;
    m_ui->shortcutButton->setText(tr("Press a shortcut… (Esc to cancel)"));
    scheduleHighlightUpdate();
    window()->setFocus();
}

void SettingsViewController::unregisterShortcutWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    if (m_context.registrar)
        m_context.registrar->clearShortcut();
    m_shown.reset();
    m_ui->shortcutButton->setText(tr("Record Shortcut"));
    warnIfFailed(m_context.notepad->clearKeybinding(), "the shortcut");
}

void SettingsViewController::cancelRecording()
{
    m_listening = false;
    scheduleHighlightUpdate();
    const auto previous = std::exchange(m_beforeRecording, std::nullopt);
    if (previous)
        takeShortcut(*previous); // stored and registered as it was
    else
        m_ui->shortcutButton->setText(tr("Record Shortcut"));
}

void SettingsViewController::takeShortcut(const GlobalKeybindPreferences &record)
{
    warnIfFailed(m_context.notepad->saveKeybinding(record), "the shortcut");
    m_shown = record;
    m_ui->shortcutButton->setText(buttonTitle(record.displayName()));
    m_ui->clearButton->setEnabled(true);
    if (m_context.registrar)
        m_context.registrar->registerShortcut(record);
    updateShortcutRoute();
}

bool SettingsViewController::keyDown(const QKeyEvent &event)
{
    if (!m_listening || ShortcutRecorder::isModifierKey(event.key()))
        return false;
    const bool bare =
        !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (event.key() == Qt::Key_Escape && bare) {
        cancelRecording();
        return true;
    }
    // A key that types, grabbed alone, would be taken from every program:
    // swallowed, and the recorder waits for a real shortcut. So is one with
    // AltGr, which would be registered without it.
    if (ShortcutRecorder::wouldTakeTyping(event) ||
        ShortcutRecorder::holdsModifierNotRecorded(event))
        return true;
    m_listening = false;
    m_beforeRecording.reset();
    scheduleHighlightUpdate();
    const GlobalKeybindPreferences record = ShortcutRecorder::record(event);
    if (!record.characters) {
        m_ui->shortcutButton->setText(tr("Record Shortcut"));
        return true;
    }
    takeShortcut(record);
    return true;
}

void SettingsViewController::showEvent(QShowEvent *event)
{
    if (!m_appeared) {
        m_appeared = true;
        viewDidAppear();
    }
    QWidget::showEvent(event);
}

void SettingsViewController::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        viewWillDisappear();
    QWidget::hideEvent(event);
}

void SettingsViewController::viewDidAppear()
{
    m_ui->customWidth->setFocusPolicy(Qt::StrongFocus);
    m_ui->customHeight->setFocusPolicy(Qt::StrongFocus);
}

void SettingsViewController::viewWillDisappear()
{
    // What was typed here and not applied yet. Only that: an earlier settings
    // window closed after a later one would put its older size back.
    if (sizeControls() != m_sizeSettled)
        updatePopupSizeWithSender(this);
}

SettingsViewController::SizeControls SettingsViewController::sizeControls() const
{
    return {m_ui->popupSizeButton->currentIndex(), m_ui->customWidth->text(),
            m_ui->customHeight->text()};
}

void SettingsViewController::updateFontWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    Notepad &notepad = *m_context.notepad;
    if (m_ui->fontButton->currentIndex() < 0) {
        warnIfFailed(notepad.setFont(QStringLiteral("System")), "the font");
        return;
    }
    const QString family = familyForTitle(m_ui->fontButton->currentText());
    if (family == u"System") {
        warnIfFailed(notepad.setFont(family), "the font");
        return;
    }
    if (m_context.installedFamilies().contains(family)) {
        warnIfFailed(notepad.setFont(family), "the font");
    } else {
        // Not installed: back to the system font item, the stored font stays.
        m_ui->fontButton->setCurrentIndex(0);
    }
}

void SettingsViewController::updateFontSizeWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    double size = 12;
    static const QRegularExpression title(QStringLiteral("^(\\d+) pt$"));
    const auto match = title.match(m_ui->fontSizeButton->currentText());
    if (match.hasMatch()) {
        const int points = match.captured(1).toInt();
        if (points >= 8 && points <= 18)
            size = points;
    }
    warnIfFailed(m_context.notepad->setFontSize(size), "the font size");
}

void SettingsViewController::updatePopupSizeWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    m_ui->customWidth->setEnabled(false);
    m_ui->customHeight->setEnabled(false);
    const int index = m_ui->popupSizeButton->currentIndex();
    if (index < 0 || index >= kCustomItem) {
        applyCustomSize();
        return;
    }
    const PresetSize preset = kPresets[index];
    m_ui->customWidth->setText(QString::number(preset.width));
    m_ui->customHeight->setText(QString::number(preset.height));
    if (storeSize(preset.width, preset.height))
        m_sizeSettled = sizeControls();
}

void SettingsViewController::applyCustomSize()
{
    Notepad &notepad = *m_context.notepad;
    m_ui->customWidth->setEnabled(true);
    m_ui->customHeight->setEnabled(true);
    if (m_ui->customWidth->text().isEmpty()) {
        m_ui->customWidth->setText(QString::number(notepad.popupWidth()));
        return;
    }
    if (m_ui->customHeight->text().isEmpty()) {
        m_ui->customHeight->setText(QString::number(notepad.popupHeight()));
        return;
    }
    const auto width = NumericNumberFormatter::decimalInteger(m_ui->customWidth->text());
    const auto height = NumericNumberFormatter::decimalInteger(m_ui->customHeight->text());
    if (!width || !height)
        return; // the validator lets no such text in; store nothing rather than guess
    const qint64 w = std::clamp<qint64>(*width, widthMin, sizeMax);
    const qint64 h = std::clamp<qint64>(*height, heightMin, sizeMax);
    m_ui->customWidth->setText(QString::number(w));
    m_ui->customHeight->setText(QString::number(h));
    if (storeSize(w, h))
        m_sizeSettled = sizeControls();
}

bool SettingsViewController::storeSize(qint64 width, qint64 height)
{
    Notepad &notepad = *m_context.notepad;
    const bool widthStored = notepad.setPopupWidth(width);
    warnIfFailed(widthStored, "the popup width");
    const bool heightStored = notepad.setPopupHeight(height);
    warnIfFailed(heightStored, "the popup height");
    return widthStored && heightStored;
}

void SettingsViewController::updateAutostartOptionWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    const bool wanted = m_ui->autostartOption->isChecked();
    if (m_context.loginItems && m_context.loginItems->setEnabled(m_helperBundleName, wanted)) {
        Console::writeLine(QStringLiteral("Successfully added/removed login item."));
        return;
    }
    Console::writeLine(QStringLiteral("Could not add/remove login item."));
    // Show what is true now, not what was asked for.
    m_ui->autostartOption->setChecked(m_context.loginItems &&
                                      m_context.loginItems->isEnabled(m_helperBundleName));
}

void SettingsViewController::updateFixedPopupWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    warnIfFailed(m_context.notepad->setFixedPopup(m_ui->fixedPopupOption->isChecked()), "the pin");
}

void SettingsViewController::updateHideMenuButtonWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    warnIfFailed(m_context.notepad->setHidesMenuButton(m_ui->hideMenuButtonOption->isChecked()),
                 "the menu button setting");
}

void SettingsViewController::updateFiveNotesWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    m_context.notepad->setUsesFiveNotes(m_ui->fiveNotesOption->isChecked());
}
