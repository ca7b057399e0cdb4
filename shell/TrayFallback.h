// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class GnomeShellExtensions;
class NoTrayHint;
class StatusItem;
class QWidget;

// Where no tray shows the icon: a start by the user opens the note in a
// window with a hint across its top, a start at login says once, in a
// notification, where Scrivlet is. A tray that comes later takes over.
class TrayFallback final : public QObject
{
    Q_OBJECT

public:
    explicit TrayFallback(StatusItem &item, QObject *parent = nullptr);
    ~TrayFallback() override;

    // Where GNOME Shell is asked for its tray extension; without one nothing is.
    void setShellExtensions(std::unique_ptr<GnomeShellExtensions> extensions);

    // Gives a tray waitMs to show the icon before the fallback takes over.
    void start(bool atLogin, int waitMs);
    // True while the note belongs in a window: the wait is over and no tray
    // shows the icon.
    bool noTray() const;
    // The hint for a window about to show the note, parented to it; null
    // when none is due (a tray shows the icon, or the user dismissed it).
    NoTrayHint *makeHint(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // No tray after a start by the user: show the note.
    void showNoteRequested();

private:
    void waitIsOver();
    void checkTray();
    void removeHint();

    StatusItem &m_item;
    std::unique_ptr<GnomeShellExtensions> m_extensions;
    QTimer m_wait;
    QTimer m_trayCheck; // runs only while a hint is on screen
    QPointer<NoTrayHint> m_hint;
    const QObject *m_hintObject = nullptr; // the same, for the event filter
    QString m_disabledExtension;
    bool m_atLogin = false;
    bool m_waited = false;
    bool m_dismissed = false;
};
