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

private:
    SettingsViewController *m_panel;
};
