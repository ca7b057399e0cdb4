// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Held while the QApplication is built: where the platform plugin cannot open
// a display, Qt aborts (exit 134) with advice to reinstall; this ends the
// program instead with one line on standard error and exit status 1. What Qt
// says on the way is held back and passed on once the display is open.
class GuiStartGuard final
{
public:
    GuiStartGuard();
    ~GuiStartGuard();
    GuiStartGuard(const GuiStartGuard &) = delete;
    GuiStartGuard &operator=(const GuiStartGuard &) = delete;

    // The one line said when no display opens, from the environment given.
    static QString failureLine(const QString &display, const QString &waylandDisplay);

private:
    struct HeldMessage
    {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QtMessageHandler m_previous = nullptr;
    QList<HeldMessage> m_held;
};
