// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <memory>

class MainViewController;
class Notepad;

// The windowed-mode window: an ordinary 400 × 300 window titled "Scrivlet"
// around one editor. Its frame is kept in the store under the autosave key.
class EditorWindow final : public QWidget
{
    Q_OBJECT

public:
    EditorWindow(std::unique_ptr<MainViewController> editor, Notepad &notepad);
    ~EditorWindow() override;

    MainViewController *editor() const { return m_editor; }
    // The window the user works in: visible and active.
    bool isMainWindow() const { return isVisible() && !isMinimized() && isActiveWindow(); }
    void makeKeyAndOrderFront();
    // A bar across the top, above the editor (the window takes it over).
    void setBanner(QWidget *banner);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void saveFrame();

    MainViewController *m_editor;
    Notepad &m_notepad;
    bool m_frameRestored = false;
};
