// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorContext.h"

#include <QObject>

#include <functional>
#include <memory>

class EditorWindow;
class MainViewController;
class Popover;

// Keeps an editor ready for the next showing, so that a click only loads a
// note: the popover's editor is built ahead of time and warmed up, a spare
// is built once a showing has drawn, and a closed popover's editor is let go
// once it has stored. Every editor made is handed to connectEditor first.
class EditorProvider final : public QObject
{
    Q_OBJECT

public:
    EditorProvider(const EditorContext &context, Popover &popover,
                   std::function<void(MainViewController &)> connectEditor,
                   QObject *parent = nullptr);
    ~EditorProvider() override;

    // For the editors made from now on.
    void setContext(const EditorContext &context) { m_context = context; }
    // The editor in the popover, if there is one.
    MainViewController *popoverEditor() const;
    // Puts the first editor into the popover, built but not loaded.
    void installLaunchEditor();
    // Makes the popover's window and loads its editor's font, ahead of a click.
    void warmUpPopover();
    // Gives the popover an editor that has not been shown yet.
    void freshenPopoverEditor();
    // A fresh editor for a showing; a spare is built for the next one.
    std::unique_ptr<MainViewController> takeFreshEditor();
    // Lets a closed popover's editor go once it has stored its text.
    void retireClosedEditor();
    // Lets the windowed-mode window and its editor go (window is empty then).
    void retireWindow(std::unique_ptr<EditorWindow> &window);
    // Stores the text of every editor on screen: the popover's and window's.
    void saveOpenEditors(EditorWindow *window);
    // Drops the spare (before the store goes).
    void releaseSpare();

private:
    std::unique_ptr<MainViewController> makeEditor();
    void prepareSpareEditor();

    EditorContext m_context;
    Popover &m_popover;
    std::function<void(MainViewController &)> m_connectEditor;
    std::unique_ptr<MainViewController> m_spareEditor;
};
