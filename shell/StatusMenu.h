// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMenu;

// The status icon's menu: its items, their titles and check mark. It says
// which item was chosen; what that does is the delegate's.
class StatusMenu final : public QObject
{
    Q_OBJECT

public:
    explicit StatusMenu(QObject *parent = nullptr);
    ~StatusMenu() override;

    QMenu *menu() const { return m_menu.get(); }
    // The first item: "Show Note", or "Hide Note" while one is shown.
    QAction *noteSwitch() const { return m_noteSwitch; }
    QAction *windowedModeSwitch() const { return m_windowedModeSwitch; }

    // The first item says what choosing it does; a host's copy of the menu follows its title.
    void setNoteShown(bool shown);

signals:
    void noteSwitchChosen();
    void settingsChosen();
    void exportChosen();
    void exportAllChosen();
    void earlierVersionsChosen();
    void windowedModeChosen();
    void quitChosen();
    void aboutToShow();

private:
    std::unique_ptr<QMenu> m_menu;
    QAction *m_noteSwitch = nullptr; // owned by m_menu
    QAction *m_windowedModeSwitch = nullptr;
};
