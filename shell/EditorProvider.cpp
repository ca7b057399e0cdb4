// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/EditorProvider.h"

#include "editor/MainViewController.h"
#include "editor/NoteView.h"
#include "platform/base/Logging.h"
#include "platform/gui/Popover.h"
#include "shell/EditorWindow.h"

#include <QTextDocument>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
constexpr int kSpareEditorDelayMs = 300;
// From this many characters a closed note's document leaves enough freed
// memory to be worth a pass over the heap (140 ms after 20 MB of short lines,
// the note stored by then).
constexpr int kTrimAfterChars = 1 << 20;

bool holdsBigNote(const MainViewController &editor)
{
    return editor.isViewLoaded() &&
           editor.noteView()->document()->characterCount() > kTrimAfterChars;
}

// A big note's document leaves its blocks, layouts and undo steps spread over
// the heap in small pieces, which glibc keeps resident once freed: 430 MB at
// idle after 20 MB of short lines pasted, 90 MB once trimmed.
void handBackFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
} // namespace

EditorProvider::EditorProvider(const EditorContext &context, Popover &popover,
                               std::function<void(MainViewController &)> connectEditor,
                               QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_popover(popover)
    , m_connectEditor(std::move(connectEditor))
{}

EditorProvider::~EditorProvider() = default;

std::unique_ptr<MainViewController> EditorProvider::makeEditor()
{
    auto editor = MainViewController::makeController(m_context);
    if (m_connectEditor)
        m_connectEditor(*editor);
    return editor;
}

MainViewController *EditorProvider::popoverEditor() const
{
    return qobject_cast<MainViewController *>(m_popover.contentWidget());
}

void EditorProvider::installLaunchEditor()
{
    m_popover.setContentWidget(makeEditor().release());
}

void EditorProvider::warmUpPopover()
{
    m_popover.warmUp();
    if (MainViewController *editor = popoverEditor())
        editor->warmUp();
}

void EditorProvider::freshenPopoverEditor()
{
    // The launch editor, never shown, is as fresh as any; after that a spare.
    MainViewController *current = popoverEditor();
    if (!current || current->isViewLoaded())
        m_popover.setContentWidget(takeFreshEditor().release());
}

std::unique_ptr<MainViewController> EditorProvider::takeFreshEditor()
{
    std::unique_ptr<MainViewController> editor = std::move(m_spareEditor);
    if (!editor)
        editor = makeEditor();
    prepareSpareEditor();
    return editor;
}

void EditorProvider::prepareSpareEditor()
{
    // Once the showing has drawn; a single shot, nothing polls.
    QTimer::singleShot(kSpareEditorDelayMs, this, [this] {
        if (!m_spareEditor)
            m_spareEditor = makeEditor();
    });
}

void EditorProvider::retireClosedEditor()
{
    MainViewController *editor = popoverEditor();
    if (!editor || !editor->isViewLoaded() || m_popover.isShown())
        return;
    const bool big = holdsBigNote(*editor);
    m_popover.setContentWidget(nullptr);
    if (big)
        handBackFreedHeap();
}

void EditorProvider::retireWindow(std::unique_ptr<EditorWindow> &window)
{
    const bool big = window && holdsBigNote(*window->editor());
    window.reset();
    if (big)
        handBackFreedHeap();
}

void EditorProvider::saveOpenEditors(EditorWindow *window)
{
    if (MainViewController *editor = popoverEditor(); editor && m_popover.isShown()) {
        if (!editor->saveText())
            qCCritical(lcShell) << "the open note could not be stored";
    }
    if (window && window->isVisible() && !window->editor()->saveText())
        qCCritical(lcShell) << "the open note could not be stored";
}

void EditorProvider::releaseSpare()
{
    m_spareEditor.reset();
}
