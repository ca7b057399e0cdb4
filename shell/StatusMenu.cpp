// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/StatusMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

// Builds the icon's menu once and passes each choice on as a signal of this object, so receivers
// need not connect to the actions themselves. The actions belong to the menu, and the menu to this
// object through a unique_ptr, since a QMenu takes only a widget as parent. Later calls here
// change just the note item's title.
StatusMenu::StatusMenu(QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("contextMenu"));
    // First, so that a host that opens the menu on a left click (GNOME's
    // AppIndicator extension) still gives the note in one more click.
    m_noteSwitch = m_menu->addAction(tr("Show Note"));
    m_noteSwitch->setObjectName(QStringLiteral("noteSwitch"));
    connect(m_noteSwitch, &QAction::triggered, this, &StatusMenu::noteSwitchChosen);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusMenu::aboutToShow);
    m_menu->addSeparator();
    auto *settings = m_menu->addAction(tr("Settings…"));
    settings->setObjectName(QStringLiteral("openSettings"));
    // The usual keys of these commands, shown in the menu, work in the note too.
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &StatusMenu::settingsChosen);
    auto *exportItem = m_menu->addAction(tr("Export Note…"));
    exportItem->setObjectName(QStringLiteral("exportNote"));
    exportItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)); // as Save As
    connect(exportItem, &QAction::triggered, this, &StatusMenu::exportChosen);
    auto *exportAll = m_menu->addAction(tr("Export All Notes…"));
    exportAll->setObjectName(QStringLiteral("exportAllNotes"));
    connect(exportAll, &QAction::triggered, this, &StatusMenu::exportAllChosen);
    auto *versions = m_menu->addAction(tr("Earlier Versions…"));
    versions->setObjectName(QStringLiteral("earlierVersions"));
    connect(versions, &QAction::triggered, this, &StatusMenu::earlierVersionsChosen);
    m_windowedModeSwitch = m_menu->addAction(QStringLiteral("Windowed Mode"));
    m_windowedModeSwitch->setObjectName(QStringLiteral("windowedModeSwitch"));
    m_windowedModeSwitch->setCheckable(true);
    // setChecked() does not emit triggered, so code that sets the mark to match the current mode
    // asks for no mode change. On a user's choice Qt has already flipped the mark when this signal
    // goes out.
    connect(m_windowedModeSwitch, &QAction::triggered, this, &StatusMenu::windowedModeChosen);
    m_menu->addSeparator();
    auto *quit = m_menu->addAction(tr("Quit Scrivlet"));
    quit->setObjectName(QStringLiteral("stopApp"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &StatusMenu::quitChosen);
}

// Defined here, where QMenu is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
StatusMenu::~StatusMenu() = default;

// Only the text changes; the action stays the same, so pointers from noteSwitch() remain valid.
void StatusMenu::setNoteShown(bool shown)
{
    m_noteSwitch->setText(shown ? tr("Hide Note") : tr("Show Note"));
}
