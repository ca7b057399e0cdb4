// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/EditorProvider.h"

#include "editor/MainViewController.h"
#include "platform/base/Logging.h"
#include "platform/gui/Popover.h"
#include "shell/EditorWindow.h"

#include <QTimer>

namespace {
constexpr int kSpareEditorDelayMs = 300;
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
    if (editor && editor->isViewLoaded() && !m_popover.isShown())
        m_popover.setContentWidget(nullptr);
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
