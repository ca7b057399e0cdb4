#include "shell/EditorWindow.h"

#include "editor/MainViewController.h"
#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "store/PreferenceKeys.h"

#include <QHideEvent>
#include <QVBoxLayout>

EditorWindow::EditorWindow(std::unique_ptr<MainViewController> editor, UserDefaults &defaults)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint)
    , m_editor(editor.release())
    , m_defaults(defaults)
{
    setObjectName(QStringLiteral("windowedModeWindow"));
    setWindowTitle(QStringLiteral("Scrivlet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    resize(400, 300);
    if (const auto frame = m_defaults.dataForKey(Keys::windowedModeFrame))
        restoreGeometry(*frame);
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

void EditorWindow::hideEvent(QHideEvent *event)
{
    // Closing hides too: one write of the frame, not two.
    if (!event->spontaneous())
        saveFrame();
    QWidget::hideEvent(event);
}

void EditorWindow::saveFrame()
{
    if (!m_defaults.setData(Keys::windowedModeFrame, saveGeometry()))
        qCWarning(lcShell) << "could not store the window frame";
}
