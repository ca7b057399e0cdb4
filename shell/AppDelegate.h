// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/LiveScrollCenter.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutRegistrar.h"
#include "shell/PlatformServices.h"
#include "store/Notepad.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class EditorProvider;
class EditorWindow;
class RecoveryStore;
class HotKey;
class HotKeyCenter;
class MainViewController;
class Popover;
class StatusItem;
class UserDefaults;
struct EditorContext;

// The program's spine: owns the status item, the popover, the windowed-mode
// window, the context menu and the store access, and decides what a click
// on the icon (or the global shortcut) does.
class AppDelegate final : public QObject, public ShortcutRegistrar
{
    Q_OBJECT

public:
    // What the toggle sees as the event that triggered it.
    enum class EventType { None, LeftMouseUp, RightMouseUp };

    AppDelegate(UserDefaults &defaults, PlatformServices services, QObject *parent = nullptr);
    // Where unsaved typing is kept between runs; without one nothing is kept.
    void setRecoveryStore(std::unique_ptr<RecoveryStore> recovery);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // A message the user sees once at the icon; held until the icon is up.
    void tellUser(const QString &text);
    // Quit, logout and termination signals end here: open editors store first.
    void applicationWillTerminate();
    // Stores the text of every editor on screen.
    void saveOpenEditors();

    QMenu *contextMenu() const { return m_contextMenu; }
    QAction *windowedModeSwitch() const { return m_windowedModeSwitch; }
    // The menu's first item: "Show Note", or "Hide Note" while one is shown.
    QAction *noteSwitch() const { return m_noteSwitch; }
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

    // Every registration's key-down handler, and the toggle command: queues the toggle.
    void shortcutHandler();
    // A second start of the program: show the editor (raise it if it is open).
    void showEditor();

    void clearShortcut() override;
    void registerShortcut(const GlobalKeybindPreferences &record) override;
    QString shortcutRoute() const override;

signals:
    // What shortcutRoute() says has changed.
    void shortcutRouteChanged();

public slots:
    void togglePopoverWithSender(QObject *sender);
    void stopApp(QObject *sender);
    void openSettings(QObject *sender);
    void exportNote(QObject *sender);
    void toggleWindowModeWithSender(QObject *sender = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void statusItemClicked(int click);
    void toggleNoteFromMenu();
    void updateNoteSwitch();
    void showPopover();
    void openEditorWindow();
    void closeController();
    // Says what an earlier run left unstored, once the notes can be compared.
    void reportRecoveredTyping();
    void retryOpeningStore();
    // Typing a closed editor could not store, stored once the store takes it.
    void retryUnsavedNotesLater();
    void storeUnsavedNotes();
    // The window's editor while it is open, else the shown popover's; or none.
    MainViewController *editorOnScreen() const;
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
    std::unique_ptr<QMenu> m_menuOwner;
    QPointer<QMenu> m_contextMenu;
    QPointer<QAction> m_windowedModeSwitch;
    QPointer<QAction> m_noteSwitch;
    std::unique_ptr<Popover> m_popover;
    std::unique_ptr<EditorWindow> m_controller;
    std::unique_ptr<EditorProvider> m_editors;
    // Settings windows delete themselves when closed; the newest is held here,
    // and all that are still open go with the delegate.
    QPointer<SettingsWindowController> m_settingsWindowController;
    QList<QPointer<SettingsWindowController>> m_settingsWindows;
    EventType m_currentEvent = EventType::None;
    QStringList m_pendingMessages;
    QTimer m_fileWaitTimer; // runs only while another program holds the store file
    QTimer m_retryTimer;    // single shot while a refused text waits; nothing runs while idle
    bool m_launched = false;
};
