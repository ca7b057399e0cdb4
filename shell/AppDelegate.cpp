#include "shell/AppDelegate.h"

#include "BuildConfig.h"
#include "editor/EditorContext.h"
#include "editor/MainViewController.h"
#include "platform/HotKey.h"
#include "platform/HotKeyCenter.h"
#include "platform/Logging.h"
#include "platform/Popover.h"
#include "platform/StatusItem.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsViewController.h"
#include "settings/SettingsWindowController.h"
#include "shell/EditorWindow.h"
#include "shell/StatusIcon.h"
#include "store/PreferenceKeys.h"
#include "store/RecoveryStore.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTimer>

namespace {
constexpr int kSpareEditorDelayMs = 300;
constexpr int kWarmUpDelayMs = 500;
} // namespace

AppDelegate::AppDelegate(UserDefaults &defaults, PlatformServices services, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_notepad(defaults)
    , m_statusItem(std::move(services.statusItem))
    , m_hotKeys(std::move(services.hotKeys))
    , m_loginItems(std::move(services.loginItems))
    , m_running(services.running)
    , m_menuOwner(std::make_unique<QMenu>())
    , m_popover(std::make_unique<Popover>())
{
    if (!m_defaults.openingProblem().isEmpty())
        tellUser(m_defaults.openingProblem());
    m_defaults.setProblemHandler([this](const QString &problem) {
        tellUser(m_defaults.writeProblem().isEmpty()
                     ? problem
                     : problem + u' ' +
                           tr("What you type stays in the editor until it can be saved."));
    });
    // A closed popover lets its editor go once that has stored its text, so
    // that the next click does not pay for taking it down.
    connect(m_popover.get(), &Popover::didClose, this, &AppDelegate::retireClosedEditor,
            Qt::QueuedConnection);
    m_contextMenu = m_menuOwner.get();
    m_contextMenu->setObjectName(QStringLiteral("contextMenu"));
    auto *settings = m_contextMenu->addAction(tr("Settings…"));
    settings->setObjectName(QStringLiteral("openSettings"));
    connect(settings, &QAction::triggered, this, [this] { openSettings(sender()); });
    auto *exportItem = m_contextMenu->addAction(tr("Export Note…"));
    exportItem->setObjectName(QStringLiteral("exportNote"));
    connect(exportItem, &QAction::triggered, this, [this] { exportNote(sender()); });
    m_windowedModeSwitch = m_contextMenu->addAction(QStringLiteral("Windowed Mode"));
    m_windowedModeSwitch->setObjectName(QStringLiteral("windowedModeSwitch"));
    m_windowedModeSwitch->setCheckable(true);
    connect(m_windowedModeSwitch, &QAction::triggered, this,
            [this] { toggleWindowModeWithSender(sender()); });
    m_contextMenu->addSeparator();
    auto *quit = m_contextMenu->addAction(tr("Quit Scrivlet"));
    quit->setObjectName(QStringLiteral("stopApp"));
    connect(quit, &QAction::triggered, this, [this] { stopApp(sender()); });
}

AppDelegate::~AppDelegate()
{
    m_defaults.setProblemHandler({}); // the store outlives this
    // Editors and panels store into the store while they go; they go first.
    for (const auto &window : std::as_const(m_settingsWindows))
        delete window.data();
    m_controller.reset();
    m_popover.reset();
    m_spareEditor.reset();
    m_hotKey.reset();
}

std::unique_ptr<MainViewController> AppDelegate::takeFreshEditor()
{
    std::unique_ptr<MainViewController> editor = std::move(m_spareEditor);
    if (!editor)
        editor = MainViewController::makeController(editorContext());
    prepareSpareEditor();
    return editor;
}

void AppDelegate::prepareSpareEditor()
{
    // Once the showing has drawn; a single shot, nothing polls.
    QTimer::singleShot(kSpareEditorDelayMs, this, [this] {
        if (!m_spareEditor)
            m_spareEditor = MainViewController::makeController(editorContext());
    });
}

void AppDelegate::tellUser(const QString &text)
{
    if (!m_launched) {
        m_pendingMessages.append(text);
        return;
    }
    if (m_statusItem->hasButton())
        m_statusItem->showMessage(QStringLiteral("Scrivlet"), text);
}

EditorContext AppDelegate::editorContext()
{
    return EditorContext{&m_notepad,    m_popover.get(), m_statusItem.get(),
                         m_contextMenu, &m_liveScroll,   m_recovery.get()};
}

void AppDelegate::setRecoveryStore(std::unique_ptr<RecoveryStore> recovery)
{
    m_recovery = std::move(recovery);
    if (!m_recovery)
        return;
    QStringList recovered;
    for (qint64 note : m_recovery->load()) {
        if (m_recovery->pendingText(note) == m_notepad.noteText(note))
            m_recovery->clear(note); // it was stored after all
        else
            recovered << QString::number(note);
    }
    if (!recovered.isEmpty()) {
        const QString text =
            tr("Scrivlet ended before storing what was typed last in note %1 - the editor "
               "shows that text, and stores it when it closes.")
                .arg(recovered.join(QStringLiteral(", ")));
        qCWarning(lcShell).noquote() << text;
        tellUser(text);
    }
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_statusItem->hasButton()) {
        m_statusItem->setImage(StatusIcon::make(), QStringLiteral("Scrivlet"));
        connect(m_statusItem.get(), &StatusItem::clicked, this,
                [this](StatusItem::Click click) { statusItemClicked(int(click)); });
        m_statusItem->show();
    }
    // The first editor exists before the first showing, built but not loaded.
    m_popover->setContentWidget(MainViewController::makeController(editorContext()).release());
    if (const auto keybinding = m_notepad.loadKeybinding())
        registerShortcut(*keybinding);
    m_windowedModeSwitch->setChecked(m_notepad.isWindowed());
    // Once the icon is up: make the popover's window and lay out the first
    // editor now, so that the first click only reads the note.
    QTimer::singleShot(kWarmUpDelayMs, this, [this] {
        warmUpPopover();
        // A message at the icon needs the icon docked, to point at it.
        m_launched = true;
        const QString pending = m_pendingMessages.join(QStringLiteral("\n\n"));
        m_pendingMessages.clear();
        if (!pending.isEmpty())
            tellUser(pending);
    });
}

void AppDelegate::warmUpPopover()
{
    (void)m_popover->winId();
    if (MainViewController *editor = popoverEditor())
        editor->warmUp();
}

void AppDelegate::shortcutHandler()
{
    // Not from inside the key grab's event handling: a later turn of the loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_currentEvent = EventType::None;
            togglePopoverWithSender(m_statusItem.get());
        },
        Qt::QueuedConnection);
}

void AppDelegate::showEditor()
{
    if (m_notepad.isWindowed() && m_controller && m_controller->isVisible()) {
        m_controller->makeKeyAndOrderFront();
    } else if (!m_notepad.isWindowed() && m_popover->isShown()) {
        m_popover->raise();
        m_popover->activateWindow();
    } else {
        m_currentEvent = EventType::None;
        togglePopoverWithSender(m_statusItem.get());
    }
}

void AppDelegate::clearShortcut()
{
    m_hotKey.reset();
}

void AppDelegate::registerShortcut(const GlobalKeybindPreferences &record)
{
    if (!m_hotKeys)
        return;
    // The new registration exists before the old one is released.
    std::unique_ptr<HotKey> hotKey =
        m_hotKeys->registerHotKey(record.keyCode, record.carbonFlags, record.description(),
                                  record.characters.value_or(QString()));
    m_hotKey = std::move(hotKey);
    m_hotKey->setKeyDownHandler([this] { shortcutHandler(); });
}

QString AppDelegate::shortcutRoute() const
{
    return m_hotKeys ? m_hotKeys->routeDescription() : QString();
}

void AppDelegate::applicationWillTerminate()
{
    saveOpenEditors();
}

void AppDelegate::saveOpenEditors()
{
    if (MainViewController *editor = popoverEditor(); editor && m_popover->isShown()) {
        if (!editor->saveText())
            qCCritical(lcShell) << "the open note could not be stored";
    }
    if (m_controller && m_controller->isVisible() && !m_controller->editor()->saveText())
        qCCritical(lcShell) << "the open note could not be stored";
}

void AppDelegate::retireClosedEditor()
{
    MainViewController *editor = popoverEditor();
    if (editor && editor->isViewLoaded() && !m_popover->isShown())
        m_popover->setContentWidget(nullptr);
}

MainViewController *AppDelegate::popoverEditor() const
{
    return qobject_cast<MainViewController *>(m_popover->contentWidget());
}

void AppDelegate::statusItemClicked(int click)
{
    m_currentEvent = StatusItem::Click(click) == StatusItem::Click::Right ? EventType::RightMouseUp
                                                                          : EventType::LeftMouseUp;
    togglePopoverWithSender(m_statusItem.get());
    m_currentEvent = EventType::None;
}

void AppDelegate::togglePopoverWithSender(QObject *sender)
{
    qCDebug(lcShell) << "toggle: event" << int(m_currentEvent) << "popover shown"
                     << m_popover->isShown() << "window"
                     << (m_controller ? m_controller->isVisible() : false) << "active"
                     << (m_controller ? m_controller->isMainWindow() : false);
    if (m_currentEvent == EventType::RightMouseUp) {
        m_statusItem->popUpStatusItemMenu(m_contextMenu);
        return;
    }
    if (m_notepad.isWindowed()) {
        if (m_controller && m_controller->isVisible()) {
            if (m_controller->isMainWindow()) {
                closeController();
                m_controller.reset();
            } else {
                // Raise the one window there is, minimised or behind others.
                m_controller->makeKeyAndOrderFront();
            }
            return;
        }
        openEditorWindow();
        return;
    }
    if (m_popover->isShown()) {
        m_popover->performClose(sender);
        return;
    }
    if (m_currentEvent == EventType::LeftMouseUp && m_popover->closedByClickAt(QCursor::pos()))
        return; // this click is what closed it
    // A window left open from windowed mode stores its text before the popover reads it.
    closeController();
    showPopover();
}

void AppDelegate::showPopover()
{
    const QSize size(int(m_notepad.popupWidth()), int(m_notepad.popupHeight()));
    if (!m_statusItem->hasButton())
        return;
    // The launch editor, never shown, is as fresh as any; after that a spare.
    MainViewController *current = popoverEditor();
    if (!current || current->isViewLoaded())
        m_popover->setContentWidget(takeFreshEditor().release());
    m_popover->setContentSize(size);
    m_popover->setBehavior(m_notepad.isFixedPopup() ? Popover::Behavior::ApplicationDefined
                                                    : Popover::Behavior::Transient);
    m_popover->showRelativeToRect(m_statusItem->buttonBounds());
}

void AppDelegate::openEditorWindow()
{
    m_popover->performClose(this);
    auto editor = takeFreshEditor();
    editor->setIsWindow(true);
    closeController();
    m_controller = std::make_unique<EditorWindow>(std::move(editor), m_defaults);
    m_controller->makeKeyAndOrderFront();
}

void AppDelegate::closeController()
{
    if (m_controller && m_controller->isVisible())
        m_controller->close();
}

void AppDelegate::stopApp(QObject *sender)
{
    Q_UNUSED(sender)
    QCoreApplication::quit();
}

void AppDelegate::openSettings(QObject *sender)
{
    Q_UNUSED(sender)
    m_popover->performClose(this);
    auto *panel = new SettingsViewController(
        SettingsContext{&m_notepad, this, m_loginItems.get(), m_running, {}});
    // An earlier settings window stays open; only the newest is held.
    m_settingsWindowController = new SettingsWindowController(panel);
    m_settingsWindows.removeAll(nullptr);
    m_settingsWindows.append(m_settingsWindowController);
    m_settingsWindowController->showWindow();
}

void AppDelegate::exportNote(QObject *sender)
{
    Q_UNUSED(sender)
    // Export what the user sees: an open editor stores its text first.
    saveOpenEditors();
    m_notepad.exportNote(m_notepad.currentNoteText());
}

void AppDelegate::toggleWindowModeWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    if (!m_defaults.setBool(Keys::windowed, !m_notepad.isWindowed()))
        qCWarning(lcShell) << "could not store windowed mode";
    m_windowedModeSwitch->setChecked(m_notepad.isWindowed());
}
