// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/EditorWindow.h"

#include "editor/MainViewController.h"
#include "platform/base/Logging.h"
#include "platform/gui/AccessibleWindowRole.h"
#include "platform/gui/WindowKeys.h"
#include "store/Notepad.h"

#include <QAction>
#include <QHideEvent>
#include <QVBoxLayout>

EditorWindow::EditorWindow(std::unique_ptr<MainViewController> editor, Notepad &notepad)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint)
    , m_editor(editor.release())
    , m_notepad(notepad)
{
    setObjectName(QStringLiteral("windowedModeWindow"));
    setWindowTitle(QStringLiteral("Scrivlet"));
    AccessibleWindowRole::set(*this, QAccessible::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    resize(400, 300);
    if (const auto frame = m_notepad.windowFrame())
        m_frameRestored = restoreGeometry(*frame);
    // Ctrl+W or Escape closes it, as any small window of the desktop.
    auto *closeAction = new QAction(this);
    closeAction->setShortcuts(windowCloseKeys());
    closeAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::makeKeyAndOrderFront()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void EditorWindow::setBanner(QWidget *banner)
{
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, banner);
    // The note keeps its room below the bar; a stored frame is the user's
    // and held the bar already (grown again, it grew by the bar each opening).
    if (!m_frameRestored)
        resize(width(), height() + banner->sizeHint().height());
}

void EditorWindow::hideEvent(QHideEvent *event)
{
    // Closing hides too: one write of the frame, not two.
    if (!event->spontaneous())
        saveFrame();
    QWidget::hideEvent(event);
}

void EditorWindow::saveFrame()
{
    if (!m_notepad.setWindowFrame(saveGeometry()))
        qCWarning(lcShell) << "could not store the window frame";
}
