// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class SettingsViewController;

// The settings window "Scrivlet Settings" around one panel: fixed size, no
// maximise button. It deletes itself when closed.
class SettingsWindowController final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindowController(SettingsViewController *panel);
    ~SettingsWindowController() override;

    SettingsViewController *contentViewController() const { return m_panel; }
    void showWindow();

protected:
    // While recording, every key press is the panel's, before Qt's shortcuts
    // and focus handling see it (Tab, Return, Space and Escape included).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SettingsViewController *m_panel;
};
