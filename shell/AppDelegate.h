// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/LiveScrollCenter.h"
#include "platform/gui/FocusSettle.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutRegistrar.h"
#include "shell/PlatformServices.h"
#include "store/Notepad.h"

#include <QObject>
#include <QPointer>

#include <memory>

class EarlierVersionsDialog;
class EditorProvider;
class EditorWindow;
class GnomeShellExtensions;
class QAction;
class QMenu;
class RecoveryStore;
class HotKey;
class HotKeyCenter;
class MainViewController;
class Popover;
class StatusItem;
class TrayFallback;
class StatusMenu;
class StoreKeeper;
class UserDefaults;
struct EditorContext;

// The program's spine: owns the status item, the popover, the windowed-mode
// window, the context menu and the store access, and decides what a click
// on the icon (or the global shortcut) does.
class AppDelegate final : public QObject, public ShortcutRegistrar
{
    Q_OBJECT

public:
    // What triggered a toggle: a click on the icon, or anything else (the shortcut, a command).
    enum class EventType { None, LeftMouseUp, RightMouseUp };

    AppDelegate(UserDefaults &defaults, PlatformServices services, QObject *parent = nullptr);
    // Where unsaved typing is kept between runs; without one nothing is kept.
    void setRecoveryStore(std::unique_ptr<RecoveryStore> recovery);
    ~AppDelegate() override;

    // GNOME Shell's extensions, asked where no tray shows the icon.
    void setShellExtensions(std::unique_ptr<GnomeShellExtensions> extensions);
    // A start by the login helper: where no tray shows the icon, nothing pops up.
    void setLaunchedAtLogin(bool atLogin) { m_launchedAtLogin = atLogin; }
    void applicationDidFinishLaunching();
    // A message the user sees once at the icon; held until the icon is up.
    void tellUser(const QString &text);
    // Quit, logout and termination signals end here: open editors store first.
    void applicationWillTerminate();
    // Stores the text of every editor on screen.
    void saveOpenEditors();

    QMenu *contextMenu() const;
    QAction *windowedModeSwitch() const;
    // The menu's first item: "Show Note", or "Hide Note" while one is shown.
    QAction *noteSwitch() const;
    Popover *popover() const { return m_popover.get(); }
    Notepad &notepad() { return m_notepad; }
    StatusItem *statusItem() const { return m_statusItem.get(); }
    EditorWindow *controller() const { return m_controller.get(); }
    SettingsWindowController *settingsWindowController() const
    {
        return m_settingsWindowController;
    }
    EditorContext editorContext();
    HotKey *hotKey() const { return m_hotKey.get(); }

    // The window's editor while it is open, else the shown popover's; or none.
    MainViewController *editorOnScreen() const;

    // Every registration's key-down handler: queues the toggle.
    void shortcutHandler();
    // `scrivlet --toggle`, run by the desktop's own shortcut or by hand: the
    // shortcut's toggle; a note it shows takes the keyboard with the id the
    // desktop gave the launch (none: as the window manager sees fit).
    void toggleFromLaunch(const QByteArray &startupId);
    // A second start of the program: show the editor (raise it if it is open).
    void showEditor();

    void clearShortcut() override;
    void registerShortcut(const GlobalKeybindPreferences &record) override;
    QString shortcutRoute() const override;
    DesktopBinding *desktopBinding() const override;
    void forgetShortcut() override;

signals:
    // What shortcutRoute() says has changed.
    void shortcutRouteChanged();

public slots:
    void togglePopoverWithSender(QObject *sender, EventType event = EventType::None);
    void stopApp(QObject *sender);
    void openSettings(QObject *sender);
    void exportNote(QObject *sender);
    // Every note, each to its own file in a folder the user chooses.
    void exportAllNotes();
    void showEarlierVersions();
    void toggleWindowModeWithSender(QObject *sender = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleNoteFromMenu();
    void updateNoteSwitch();
    void showPopover();
    void openEditorWindow();
    void closeController();
    // Windowed mode, or no tray to show the icon: the note lives in a window.
    bool usesWindow() const;
    // The store could be read after all: what shows it reads it again.
    void reloadFromStore();
    // What the shell does for an editor's pin and menu button.
    void connectEditor(MainViewController &editor);

    Notepad m_notepad;
    LiveScrollCenter m_liveScroll;
    std::unique_ptr<RecoveryStore> m_recovery;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<HotKeyCenter> m_hotKeys;
    std::unique_ptr<LoginItems> m_loginItems;
    RunningApplications *m_running = nullptr;
    std::unique_ptr<HotKey> m_hotKey; // released before m_hotKeys
    std::unique_ptr<DesktopBinding> m_desktopBinding;
    std::unique_ptr<KeyboardMap> m_keyboardMap;
    std::unique_ptr<StatusMenu> m_menu;
    std::unique_ptr<Popover> m_popover;
    std::unique_ptr<EditorWindow> m_controller;
    std::unique_ptr<EditorProvider> m_editors;
    std::unique_ptr<TrayFallback> m_trayFallback;
    // Settings windows delete themselves when closed; the newest is held here,
    // and all that are still open go with the delegate.
    QPointer<SettingsWindowController> m_settingsWindowController;
    QList<QPointer<SettingsWindowController>> m_settingsWindows;
    std::unique_ptr<StoreKeeper> m_keeper;
    QPointer<EarlierVersionsDialog> m_versionsDialog;
    FocusSettle m_menuSettle; // the icon's menu waits for it
    QStringList m_pendingMessages;
    bool m_launched = false;
    bool m_launchedAtLogin = false;
};
