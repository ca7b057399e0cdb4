// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsContext.h"
#include "store/GlobalKeybindPreferences.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class SettingsViewController;
}
class DesktopBinding;
class QKeyEvent;

// The settings panel. It fills its controls from the store when built and
// writes each user action straight back; filling the controls writes nothing.
class SettingsViewController final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int widthMin = 300;
    static constexpr int heightMin = 100;
    static constexpr int sizeMax = 1200;

    explicit SettingsViewController(const SettingsContext &context, QWidget *parent = nullptr);
    ~SettingsViewController() override;

    QString helperBundleName() const { return m_helperBundleName; }
    bool isListening() const { return m_listening; }

    // A key press that reached the settings window; true when it was taken
    // as the new shortcut (recording ends with it).
    bool keyDown(const QKeyEvent &event);

    void viewDidLoad();
    void viewDidAppear();
    void viewWillDisappear();

    // "System" for the system-font item; the family names stored under "font".
    static QString familyForTitle(const QString &title);
    // Installed family names without their " [Foundry]" suffix.
    static QStringList installedFamiliesFromFontDatabase();

    // Says again how the shortcut reaches Scrivlet (the desktop may answer late).
    void updateShortcutRoute();
    // The store file, held by another program when the panel was built, can
    // be read now: the controls show the settings and take changes.
    void storeDidOpen();

public slots:
    void updateFontWithSender(QObject *sender);
    void updateFontSizeWithSender(QObject *sender);
    void updatePopupSizeWithSender(QObject *sender);
    void updateAutostartOptionWithSender(QObject *sender);
    void updateFixedPopupWithSender(QObject *sender);
    void updateHideMenuButtonWithSender(QObject *sender);
    void updateFiveNotesWithSender(QObject *sender);
    void registerShortcutWithSender(QObject *sender);
    void unregisterShortcutWithSender(QObject *sender);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Another program holds the store file: what would be read is not the
    // user's settings, and nothing changed could be stored.
    void holdBackWhileWaiting();
    void scheduleHighlightUpdate();
    DesktopBinding *desktopBinding() const;
    void applyCustomSize();
    // Stores the size; false when the store did not take it now.
    [[nodiscard]] bool storeSize(qint64 width, qint64 height);
    // The size controls as they stand: the item and the two fields' texts.
    struct SizeControls
    {
        int item = -1;
        QString width;
        QString height;
        bool operator==(const SizeControls &) const = default;
    };
    SizeControls sizeControls() const;
    // Escape while recording: the shortcut from before comes back.
    void cancelRecording();
    // Stores, shows and registers record.
    void takeShortcut(const GlobalKeybindPreferences &record);

    std::unique_ptr<Ui::SettingsViewController> m_ui;
    SettingsContext m_context;
    QString m_helperBundleName;
    bool m_listening = false;
    std::optional<GlobalKeybindPreferences> m_shown;           // the shortcut on the button
    std::optional<GlobalKeybindPreferences> m_beforeRecording; // what Escape brings back
    bool m_appeared = false;
    // The size controls as loaded or as last stored: nothing of this
    // window's to apply when it closes (another window may have stored a
    // newer size since).
    SizeControls m_sizeSettled;
    QList<QPointer<QWidget>> m_heldBack; // the controls disabled while the store file is held
};
