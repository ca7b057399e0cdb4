// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/AppDelegate.h"

#include "BuildConfig.h"
#include "editor/EditorContext.h"
#include "editor/MainViewController.h"
#include "editor/NoteView.h"
#include "platform/HotKey.h"
#include "platform/HotKeyCenter.h"
#include "platform/Logging.h"
#include "platform/Popover.h"
#include "platform/StatusItem.h"
#include "settings/SettingsViewController.h"
#include "settings/SettingsWindowController.h"
#include "shell/EditorProvider.h"
#include "shell/EditorWindow.h"
#include "shell/ExportDialog.h"
#include "shell/StatusIcon.h"
#include "store/RecoveryStore.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTimer>

namespace {
// The warm-up runs as soon as the start's own events are handled: the tray
// docks the icon meanwhile (that is the tray's work), and a pause before it
// would only keep the program from being idle for good.
constexpr int kWarmUpDelayMs = 0;
// A message points at the icon: it waits until a slow tray has surely docked it.
constexpr int kMessageDelayMs = 500;
constexpr int kRetryDelayMs = 2000;
} // namespace

AppDelegate::AppDelegate(UserDefaults &defaults, PlatformServices services, QObject *parent)
    : QObject(parent)
    , m_notepad(defaults)
    , m_statusItem(std::move(services.statusItem))
    , m_hotKeys(std::move(services.hotKeys))
    , m_loginItems(std::move(services.loginItems))
    , m_running(services.running)
    , m_menuOwner(std::make_unique<QMenu>())
    , m_popover(std::make_unique<Popover>())
    , m_editors(std::make_unique<EditorProvider>(
          editorContext(), *m_popover,
          [this](MainViewController &editor) { connectEditor(editor); }))
{
    if (m_hotKeys)
        m_hotKeys->setRouteChangedHandler([this] { emit shortcutRouteChanged(); });
    if (!m_notepad.openingProblem().isEmpty())
        tellUser(m_notepad.openingProblem());
    m_notepad.setProblemHandler([this](const QString &problem) {
        tellUser(m_notepad.writeProblem().isEmpty()
                     ? problem
                     : problem + u' ' +
                           tr("What you type stays in the editor until it can be saved."));
    });
    // A closed popover lets its editor go once that has stored its text, so
    // that the next click does not pay for taking it down.
    connect(m_popover.get(), &Popover::didClose, m_editors.get(),
            &EditorProvider::retireClosedEditor, Qt::QueuedConnection);
    // A store that refused a closing editor's text (another process's lock, a
    // full disk) is tried again from the event loop, never by waiting in it.
    connect(m_popover.get(), &Popover::didClose, this, &AppDelegate::retryUnsavedNotesLater,
            Qt::QueuedConnection);
    // Writes a lock held up are stored by the store itself, in order: then
    // the typing kept for them has done its job.
    m_notepad.setDeferredStoredHandler([this] { storeUnsavedNotes(); });
    m_popover->installEventFilter(this);
    // Another program held the store file at start: try again until it lets go.
    m_fileWaitTimer.setInterval(kRetryDelayMs);
    connect(&m_fileWaitTimer, &QTimer::timeout, this, &AppDelegate::retryOpeningStore);
    if (m_notepad.isWaitingForFile())
        m_fileWaitTimer.start();
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryDelayMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &AppDelegate::storeUnsavedNotes);
    m_contextMenu = m_menuOwner.get();
    m_contextMenu->setObjectName(QStringLiteral("contextMenu"));
    // First, so that a host that opens the menu on a left click (GNOME's
    // AppIndicator extension) still gives the note in one more click.
    m_noteSwitch = m_contextMenu->addAction(tr("Show Note"));
    m_noteSwitch->setObjectName(QStringLiteral("noteSwitch"));
    connect(m_noteSwitch, &QAction::triggered, this, &AppDelegate::toggleNoteFromMenu);
    connect(m_contextMenu, &QMenu::aboutToShow, this, &AppDelegate::updateNoteSwitch);
    m_contextMenu->addSeparator();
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
    m_notepad.setProblemHandler({}); // the store outlives this
    m_notepad.setDeferredStoredHandler({});
    // Editors and panels store into the store while they go; they go first.
    for (const auto &window : std::as_const(m_settingsWindows))
        delete window.data();
    m_controller.reset();
    m_editors->releaseSpare();
    m_popover.reset();
    m_hotKey.reset();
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
    return EditorContext{&m_notepad, &m_liveScroll, m_recovery.get()};
}

void AppDelegate::setRecoveryStore(std::unique_ptr<RecoveryStore> recovery)
{
    m_recovery = std::move(recovery);
    m_editors->setContext(editorContext());
    // Typing kept from an earlier run is judged against the notes once they are read.
    if (!m_notepad.isWaitingForFile())
        reportRecoveredTyping();
}

void AppDelegate::reportRecoveredTyping()
{
    if (!m_recovery)
        return;
    QStringList recovered;
    QStringList besideOlder;
    for (qint64 note : m_recovery->load()) {
        const QString stored = m_notepad.noteText(note);
        if (m_recovery->recoveredText(note, stored) == stored)
            m_recovery->clear(note); // it was stored after all
        else if (m_recovery->typedOver(note, stored))
            recovered << QString::number(note);
        else
            besideOlder << QString::number(note);
    }
    QStringList said;
    if (!recovered.isEmpty()) {
        said << tr("Scrivlet ended before storing what was typed last in note %1 - the editor "
                   "shows that text, and stores it when it closes.")
                    .arg(recovered.join(QStringLiteral(", ")));
    }
    if (!besideOlder.isEmpty()) {
        said << tr("Scrivlet ended before storing what was typed in note %1, over an earlier "
                   "version of it. The note keeps its stored text and shows the typing below "
                   "a marker line, to keep what you need.")
                    .arg(besideOlder.join(QStringLiteral(", ")));
    }
    for (const QString &text : std::as_const(said)) {
        qCWarning(lcShell).noquote() << text;
        tellUser(text);
    }
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_statusItem->hasButton()) {
        m_statusItem->setImage(StatusIcon::make(), StatusIcon::symbolicName(),
                               QStringLiteral("Scrivlet"));
        m_statusItem->setMenu(m_contextMenu);
        connect(m_statusItem.get(), &StatusItem::clicked, this,
                [this](StatusItem::Click click) { statusItemClicked(int(click)); });
        m_statusItem->show();
    }
    // The first editor exists before the first showing, built but not loaded.
    m_editors->installLaunchEditor();
    if (const auto keybinding = m_notepad.loadKeybinding())
        registerShortcut(*keybinding);
    m_windowedModeSwitch->setChecked(m_notepad.isWindowed());
    // Once the icon is up: make the popover's window and lay out the first
    // editor now, so that the first click only reads the note.
    QTimer::singleShot(kWarmUpDelayMs, this, [this] { m_editors->warmUpPopover(); });
    // Nothing to say: no timer (and no wake-up) for it.
    if (m_pendingMessages.isEmpty()) {
        m_launched = true;
        return;
    }
    QTimer::singleShot(kMessageDelayMs, this, [this] {
        // A message at the icon needs the icon docked, to point at it.
        m_launched = true;
        const QString pending = m_pendingMessages.join(QStringLiteral("\n\n"));
        m_pendingMessages.clear();
        if (!pending.isEmpty())
            tellUser(pending);
    });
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
    m_editors->saveOpenEditors(m_controller.get());
}

void AppDelegate::retryOpeningStore()
{
    if (!m_notepad.retryOpening())
        return; // still held; the timer tries again
    m_fileWaitTimer.stop();
    if (!m_notepad.openingProblem().isEmpty())
        tellUser(m_notepad.openingProblem());
    else
        tellUser(tr("The notes file can be read again; your notes are shown."));
    m_windowedModeSwitch->setChecked(m_notepad.isWindowed());
    if (MainViewController *editor = m_editors->popoverEditor())
        editor->reloadNote();
    if (m_controller && m_controller->editor())
        m_controller->editor()->reloadNote();
    reportRecoveredTyping();
}

void AppDelegate::retryUnsavedNotesLater()
{
    if (m_recovery && !m_notepad.writeProblem().isEmpty() && !m_retryTimer.isActive())
        m_retryTimer.start();
}

void AppDelegate::storeUnsavedNotes()
{
    if (!m_recovery || !m_notepad.isPersistent())
        return;
    // The store tries what a lock holds up itself, and tells when it is in.
    if (m_notepad.hasDeferredWrites())
        return;
    const MainViewController *open = editorOnScreen();
    bool waiting = false;
    for (qint64 note = RecoveryStore::firstNote; note <= RecoveryStore::lastNote; ++note) {
        if (!m_recovery->hasPending(note) || (open && open->currentNote() == note))
            continue; // nothing waits, or its editor stores it itself
        const QString stored = m_notepad.noteText(note);
        const auto text = m_recovery->recoveredText(note, stored);
        if (text == stored) {
            m_recovery->clear(note); // stored after all (writes a lock held up)
            continue;
        }
        // Only typing over the text stored now may take its place.
        if (!text || !m_recovery->typedOver(note, stored))
            continue;
        if (m_notepad.saveNoteText(note, *text))
            m_recovery->clear(note);
        else
            waiting = true;
    }
    if (waiting)
        m_retryTimer.start();
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The menu item says what choosing it does; the host's copy of the menu
    // follows the item's title.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        (watched == m_popover.get() || watched == m_controller.get()))
        QMetaObject::invokeMethod(this, &AppDelegate::updateNoteSwitch, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void AppDelegate::updateNoteSwitch()
{
    if (m_noteSwitch)
        m_noteSwitch->setText(editorOnScreen() ? tr("Hide Note") : tr("Show Note"));
}

void AppDelegate::toggleNoteFromMenu()
{
    if (editorOnScreen()) {
        m_popover->performClose(this);
        if (m_controller && m_controller->isVisible()) {
            closeController();
            m_controller.reset();
        }
    } else {
        m_currentEvent = EventType::None;
        togglePopoverWithSender(m_statusItem.get());
    }
    // The title follows from the show or hide (eventFilter).
}

MainViewController *AppDelegate::editorOnScreen() const
{
    if (m_controller && m_controller->isVisible())
        return m_controller->editor();
    return m_popover->isShown() ? m_editors->popoverEditor() : nullptr;
}

void AppDelegate::connectEditor(MainViewController &editor)
{
    connect(&editor, &MainViewController::pinChanged, this, [this](bool pinned) {
        if (m_popover)
            m_popover->setBehavior(pinned ? Popover::Behavior::ApplicationDefined
                                          : Popover::Behavior::Transient);
    });
    connect(&editor, &MainViewController::menuRequested, this, [this, &editor] {
        if (m_popover)
            m_popover->performClose(&editor);
        if (m_contextMenu)
            m_statusItem->popUpStatusItemMenu(m_contextMenu);
    });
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
    if (m_currentEvent == EventType::LeftMouseUp && m_popover->closedByThisClick())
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
    m_editors->freshenPopoverEditor();
    m_popover->setContentSize(size);
    m_popover->setBehavior(m_notepad.isFixedPopup() ? Popover::Behavior::ApplicationDefined
                                                    : Popover::Behavior::Transient);
    m_popover->showRelativeToRect(m_statusItem->buttonBounds());
}

void AppDelegate::openEditorWindow()
{
    m_popover->performClose(this);
    auto editor = m_editors->takeFreshEditor();
    editor->setIsWindow(true);
    closeController();
    m_controller = std::make_unique<EditorWindow>(std::move(editor), m_notepad);
    m_controller->installEventFilter(this);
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
    connect(this, &AppDelegate::shortcutRouteChanged, panel,
            &SettingsViewController::updateShortcutRoute);
    m_settingsWindowController = new SettingsWindowController(panel);
    m_settingsWindows.removeAll(nullptr);
    m_settingsWindows.append(m_settingsWindowController);
    m_settingsWindowController->showWindow();
}

void AppDelegate::exportNote(QObject *sender)
{
    Q_UNUSED(sender)
    // The note on screen, under its own number (the store's current note may
    // have moved on, as when five-note mode is switched off under it).
    MainViewController *shown = editorOnScreen();
    // An open editor stores its text first, as at any other point it leaves the screen.
    saveOpenEditors();
    if (shown && shown->isViewLoaded()) {
        ExportDialog::open(shown->currentNote(), shown->noteView()->noteText());
        return;
    }
    // No editor open: what the next one would show, recovered typing included.
    const qint64 note = m_notepad.currentNote();
    ExportDialog::open(note, MainViewController::textToShow(editorContext(), note));
}

void AppDelegate::toggleWindowModeWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    if (!m_notepad.setWindowed(!m_notepad.isWindowed()))
        qCWarning(lcShell) << "could not store windowed mode";
    m_windowedModeSwitch->setChecked(m_notepad.isWindowed());
}
