// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/AppDelegate.h"

#include "BuildConfig.h"
#include "editor/EditorContext.h"
#include "editor/MainViewController.h"
#include "editor/NoteView.h"
#include "platform/base/GnomeShellExtensions.h"
#include "platform/base/Logging.h"
#include "platform/gui/DesktopKeyNames.h"
#include "platform/gui/HotKey.h"
#include "platform/gui/HotKeyCenter.h"
#include "platform/gui/Popover.h"
#include "platform/gui/StatusItem.h"
#include "platform/gui/X11WindowHints.h"
#include "settings/SettingsViewController.h"
#include "settings/SettingsWindowController.h"
#include "shell/EarlierVersionsDialog.h"
#include "shell/EditorProvider.h"
#include "shell/EditorWindow.h"
#include "shell/ExportDialog.h"
#include "shell/NoTrayHint.h"
#include "shell/StatusIcon.h"
#include "shell/StatusMenu.h"
#include "shell/StoreKeeper.h"
#include "shell/TrayFallback.h"
#include "store/RecoveryStore.h"

#include <QAction>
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
// How long a tray has to show the icon before the note opens in a window.
constexpr int kTrayWaitMs = 2000;
// How long a quit waits for another program's lock on the store; a logout
// allows a few seconds.
constexpr int kQuitLockWaitMs = 2000;

// The record's combination as the desktop's own bindings take it.
DesktopBinding::Combination combinationOf(const GlobalKeybindPreferences &record)
{
    const KeyCombination combination = record.keyCombination();
    return {combination.modifiers, DesktopKeyNames::keyOfRecordedName(combination.key),
            combination.displayName()};
}
} // namespace

AppDelegate::AppDelegate(UserDefaults &defaults, PlatformServices services, QObject *parent)
    : QObject(parent)
    , m_notepad(defaults)
    , m_statusItem(std::move(services.statusItem))
    , m_hotKeys(std::move(services.hotKeys))
    , m_loginItems(std::move(services.loginItems))
    , m_running(services.running)
    , m_desktopBinding(std::move(services.desktopBinding))
    , m_keyboardMap(std::move(services.keyboardMap))
    , m_menu(std::make_unique<StatusMenu>())
    , m_popover(std::make_unique<Popover>())
    , m_editors(std::make_unique<EditorProvider>(
          editorContext(), *m_popover,
          [this](MainViewController &editor) { connectEditor(editor); }))
    , m_trayFallback(std::make_unique<TrayFallback>(*m_statusItem))
    , m_keeper(std::make_unique<StoreKeeper>(m_notepad, [this]() -> std::optional<qint64> {
        if (const MainViewController *open = editorOnScreen())
            return open->currentNote();
        return std::nullopt;
    }))
{
    connect(m_trayFallback.get(), &TrayFallback::showNoteRequested, this, [this] {
        if (!editorOnScreen())
            openEditorWindow();
    });
    if (m_hotKeys)
        m_hotKeys->setRouteChangedHandler([this] { emit shortcutRouteChanged(); });
    if (m_desktopBinding)
        m_desktopBinding->setChangedHandler([this] { emit shortcutRouteChanged(); });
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
    connect(m_popover.get(), &Popover::didClose, m_keeper.get(),
            &StoreKeeper::retryUnsavedNotesLater, Qt::QueuedConnection);
    // Writes a lock held up are stored by the store itself, in order: then
    // the typing kept for them has done its job, an open editor whose text
    // went in before a newer one (a restore) shows that, and the versions
    // window says the restore is done.
    m_notepad.setDeferredStoredHandler([this] {
        if (MainViewController *editor = m_editors->popoverEditor())
            editor->followLandedWrites();
        if (m_controller && m_controller->editor())
            m_controller->editor()->followLandedWrites();
        if (m_versionsDialog)
            m_versionsDialog->heldUpWritesStored();
        m_keeper->storeUnsavedNotes();
    });
    m_popover->installEventFilter(this);
    connect(m_keeper.get(), &StoreKeeper::tell, this, &AppDelegate::tellUser);
    connect(m_keeper.get(), &StoreKeeper::storeOpened, this, &AppDelegate::reloadFromStore);
    connect(m_menu.get(), &StatusMenu::noteSwitchChosen, this, &AppDelegate::toggleNoteFromMenu);
    connect(m_menu.get(), &StatusMenu::aboutToShow, this, &AppDelegate::updateNoteSwitch);
    connect(m_menu.get(), &StatusMenu::settingsChosen, this,
            [this] { openSettings(m_menu.get()); });
    connect(m_menu.get(), &StatusMenu::exportChosen, this, [this] { exportNote(m_menu.get()); });
    connect(m_menu.get(), &StatusMenu::exportAllChosen, this, &AppDelegate::exportAllNotes);
    connect(m_menu.get(), &StatusMenu::earlierVersionsChosen, this,
            &AppDelegate::showEarlierVersions);
    connect(m_menu.get(), &StatusMenu::windowedModeChosen, this,
            [this] { toggleWindowModeWithSender(m_menu.get()); });
    connect(m_menu.get(), &StatusMenu::quitChosen, this, [this] { stopApp(m_menu.get()); });
}

AppDelegate::~AppDelegate()
{
    m_notepad.setProblemHandler({}); // the store outlives this
    m_notepad.setDeferredStoredHandler({});
    if (m_recovery)
        m_recovery->setProblemHandler({}); // told while the editors go, to a tray gone first
    // Editors and panels store into the store while they go; they go first.
    for (const auto &window : std::as_const(m_settingsWindows))
        delete window.data();
    delete m_versionsDialog.data();
    m_controller.reset();
    m_editors->releaseSpare();
    m_popover.reset();
    m_hotKey.reset();
}

QMenu *AppDelegate::contextMenu() const
{
    return m_menu->menu();
}

QAction *AppDelegate::windowedModeSwitch() const
{
    return m_menu->windowedModeSwitch();
}

QAction *AppDelegate::noteSwitch() const
{
    return m_menu->noteSwitch();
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
    return EditorContext{&m_notepad, &m_liveScroll, m_recovery.get(), m_keyboardMap.get()};
}

void AppDelegate::setShellExtensions(std::unique_ptr<GnomeShellExtensions> extensions)
{
    m_trayFallback->setShellExtensions(std::move(extensions));
}

void AppDelegate::setRecoveryStore(std::unique_ptr<RecoveryStore> recovery)
{
    m_recovery = std::move(recovery);
    if (m_recovery)
        m_recovery->setProblemHandler([this](const QString &problem) { tellUser(problem); });
    m_editors->setContext(editorContext());
    m_keeper->setRecoveryStore(m_recovery.get());
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_statusItem->hasButton()) {
        m_statusItem->setImage(StatusIcon::make(), StatusIcon::symbolicName(),
                               QStringLiteral("Scrivlet"));
        m_statusItem->setMenu(contextMenu());
        connect(m_statusItem.get(), &StatusItem::clicked, this, [this](StatusItem::Click click) {
            togglePopoverWithSender(m_statusItem.get(), click == StatusItem::Click::Right
                                                            ? EventType::RightMouseUp
                                                            : EventType::LeftMouseUp);
        });
        m_statusItem->show();
        m_trayFallback->start(m_launchedAtLogin, kTrayWaitMs);
    }
    // The first editor exists before the first showing, built but not loaded.
    m_editors->installLaunchEditor();
    if (const auto keybinding = m_notepad.loadKeybinding())
        registerShortcut(*keybinding);
    windowedModeSwitch()->setChecked(m_notepad.isWindowed());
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
        this, [this] { togglePopoverWithSender(m_statusItem.get()); }, Qt::QueuedConnection);
}

void AppDelegate::toggleFromLaunch(const QByteArray &startupId)
{
    QMetaObject::invokeMethod(
        this,
        [this, startupId] {
            togglePopoverWithSender(m_statusItem.get());
            QWidget *shown = nullptr;
            if (m_controller && m_controller->isVisible())
                shown = m_controller.get();
            else if (m_popover->isShown())
                shown = m_popover.get();
            if (shown && !startupId.isEmpty())
                X11WindowHints::activateForLaunch(shown, startupId);
        },
        Qt::QueuedConnection);
}

void AppDelegate::showEditor()
{
    if (usesWindow() && m_controller && m_controller->isVisible()) {
        m_controller->makeKeyAndOrderFront();
    } else if (!usesWindow() && m_popover->isShown()) {
        m_popover->raise();
        m_popover->activateWindow();
    } else {
        togglePopoverWithSender(m_statusItem.get());
    }
}

void AppDelegate::clearShortcut()
{
    m_hotKey.reset();
    if (m_desktopBinding)
        m_desktopBinding->setShortcut(std::nullopt);
}

void AppDelegate::forgetShortcut()
{
    if (m_desktopBinding)
        m_desktopBinding->removeShortcut();
}

DesktopBinding *AppDelegate::desktopBinding() const
{
    return m_desktopBinding && (!m_hotKeys || m_hotKeys->needsDesktopBinding())
               ? m_desktopBinding.get()
               : nullptr;
}

void AppDelegate::registerShortcut(const GlobalKeybindPreferences &record)
{
    if (!m_hotKeys)
        return;
    // The new registration exists before the old one is released.
    std::unique_ptr<HotKey> hotKey =
        m_hotKeys->registerHotKey(record.keyCombination(), record.description());
    m_hotKey = std::move(hotKey);
    m_hotKey->setKeyDownHandler([this] { shortcutHandler(); });
    if (m_desktopBinding)
        m_desktopBinding->setShortcut(combinationOf(record));
}

QString AppDelegate::shortcutRoute() const
{
    if (const DesktopBinding *binding = desktopBinding())
        return binding->status();
    if (m_hotKey && m_hotKey->isRefused())
        return tr("Another program holds %1, so it does nothing here: record another "
                  "combination.")
            .arg(m_hotKey->combination().displayName());
    return m_hotKeys ? m_hotKeys->routeDescription() : QString();
}

void AppDelegate::applicationWillTerminate()
{
    saveOpenEditors();
    // Nothing tries writes a lock held up after this: settings among them
    // would be lost (typing is in the recovery files).
    if (!m_notepad.storeDeferredWithin(kQuitLockWaitMs) && m_notepad.hasDeferredWrites())
        qCWarning(lcShell) << "another program still holds the notes file: settings changed "
                              "while it did are not stored; typing is kept for the next start";
}

void AppDelegate::saveOpenEditors()
{
    m_editors->saveOpenEditors(m_controller.get());
}

void AppDelegate::reloadFromStore()
{
    windowedModeSwitch()->setChecked(m_notepad.isWindowed());
    if (MainViewController *editor = m_editors->popoverEditor())
        editor->reloadNote();
    if (m_controller && m_controller->editor())
        m_controller->editor()->reloadNote();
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
    m_menu->setNoteShown(editorOnScreen());
}

void AppDelegate::toggleNoteFromMenu()
{
    if (editorOnScreen()) {
        m_popover->performClose(this);
        if (m_controller && m_controller->isVisible()) {
            closeController();
            m_editors->retireWindow(m_controller);
        }
    } else {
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
    for (QAction *command : contextMenu()->actions()) {
        if (!command->shortcut().isEmpty())
            editor.addAction(command); // its keys work while the editor's window is active
    }
    connect(&editor, &MainViewController::pinChanged, this, [this](bool pinned) {
        if (m_popover)
            m_popover->setBehavior(pinned ? Popover::Behavior::ApplicationDefined
                                          : Popover::Behavior::Transient);
    });
    connect(&editor, &MainViewController::menuRequested, this, [this, &editor] {
        if (m_popover)
            m_popover->performClose(&editor);
        m_statusItem->popUpStatusItemMenu(contextMenu());
    });
}

void AppDelegate::togglePopoverWithSender(QObject *sender, EventType event)
{
    qCDebug(lcShell) << "toggle: event" << int(event) << "popover shown" << m_popover->isShown()
                     << "window" << (m_controller ? m_controller->isVisible() : false) << "active"
                     << (m_controller ? m_controller->isMainWindow() : false);
    if (event == EventType::RightMouseUp) {
        // Not while a note that just closed still holds Qt's focus: the
        // application's deactivation that follows would close the menu.
        m_menuSettle.whenSettled([this] { m_statusItem->popUpStatusItemMenu(contextMenu()); });
        return;
    }
    if (usesWindow()) {
        if (m_controller && m_controller->isVisible()) {
            if (m_controller->isMainWindow()) {
                closeController();
                m_editors->retireWindow(m_controller);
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
    if (event == EventType::LeftMouseUp && m_popover->closedByThisClick())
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
    if (QWidget *hint = m_trayFallback->makeHint(m_controller.get()))
        m_controller->setBanner(hint);
    m_controller->installEventFilter(this);
    m_controller->makeKeyAndOrderFront();
}

bool AppDelegate::usesWindow() const
{
    return m_notepad.isWindowed() || m_trayFallback->noTray();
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
    connect(m_keeper.get(), &StoreKeeper::storeOpened, panel,
            &SettingsViewController::storeDidOpen);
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

void AppDelegate::exportAllNotes()
{
    // As a single export: the note on screen as it is, stored first.
    const MainViewController *shown = editorOnScreen();
    saveOpenEditors();
    QList<std::pair<qint64, QString>> notes;
    for (qint64 note = 1; note <= (m_notepad.usesFiveNotes() ? 5 : 3); ++note) {
        notes.append({note, shown && shown->isViewLoaded() && shown->currentNote() == note
                                ? shown->noteView()->noteText()
                                : MainViewController::textToShow(editorContext(), note)});
    }
    ExportDialog::openAll(notes);
}

void AppDelegate::showEarlierVersions()
{
    // The note on screen first stores its text, so that its newest version is there.
    MainViewController *shown = editorOnScreen();
    const qint64 note =
        shown && shown->isViewLoaded() ? shown->currentNote() : m_notepad.currentNote();
    m_popover->performClose(this);
    saveOpenEditors();
    if (!m_versionsDialog) {
        m_versionsDialog = new EarlierVersionsDialog(m_notepad, note);
        connect(m_versionsDialog, &EarlierVersionsDialog::aboutToRestore, this,
                &AppDelegate::saveOpenEditors);
        connect(m_versionsDialog, &EarlierVersionsDialog::restored, this, [this](qint64 restored) {
            if (MainViewController *editor = editorOnScreen();
                editor && editor->currentNote() == restored)
                editor->reloadNote();
        });
    } else {
        m_versionsDialog->showNote(note);
    }
    m_versionsDialog->show();
    m_versionsDialog->raise();
    m_versionsDialog->activateWindow();
}

void AppDelegate::toggleWindowModeWithSender(QObject *sender)
{
    Q_UNUSED(sender)
    if (!m_notepad.setWindowed(!m_notepad.isWindowed()))
        qCWarning(lcShell) << "could not store windowed mode";
    windowedModeSwitch()->setChecked(m_notepad.isWindowed());
}
