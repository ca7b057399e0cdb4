// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DesktopSettings;
class GnomeCustomShortcut;

// The toggle command bound in the desktop's own keyboard settings, for
// sessions where no program may watch keys and no portal binds them (GNOME
// before 48 and sway on Wayland): what the settings window says and offers
// under the shortcut. On GNOME an entry in its custom shortcuts, added on
// the user's click and kept to the recorded keys from then on; elsewhere
// the line (sway) or command to paste.
class DesktopBinding final
{
    Q_DECLARE_TR_FUNCTIONS(DesktopBinding)

public:
    enum class Desktop { Gnome, Sway, Other };
    // A recorded combination: Qt's modifiers and key, and its text for the screen.
    struct Combination
    {
        Qt::KeyboardModifiers modifiers;
        int key = 0;
        QString displayName; // "Ctrl+Alt+K"
    };

    // program is this program's absolute path; settings reach GNOME's
    // shortcuts (none: not on GNOME).
    DesktopBinding(Desktop desktop, const QString &program,
                   std::unique_ptr<DesktopSettings> settings);
    ~DesktopBinding();

    // The desktop of this session, from XDG_CURRENT_DESKTOP ("ubuntu:GNOME").
    static Desktop desktopOf(const QString &currentDesktop);
    // The command the desktop runs: the program, quoted for a shell, and --toggle.
    static QString toggleCommand(const QString &program);

    Desktop desktop() const { return m_desktop; }
    // The combination now recorded; none while recording or cleared. An
    // entry the user added to GNOME follows it (unbound while there is none).
    void setShortcut(const std::optional<Combination> &combination);
    // The user cleared the shortcut: GNOME's entry goes too.
    void removeShortcut();
    // GNOME: whether the settings window offers the click that adds (or
    // brings up to date) our entry; what the click does.
    bool canAdd() const;
    [[nodiscard]] bool addToDesktop();
    // One or two sentences: what is bound and where, or what the user does.
    QString status() const;
    // What the copy button copies: sway's bindsym line, or the command; empty
    // on GNOME, which takes the click instead.
    QString lineToCopy() const;
    // Told when status(), canAdd() or lineToCopy() may say something else.
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    QString gnomeAccelerator() const;
    QString gnomeStatus() const;
    void changed();

    Desktop m_desktop;
    QString m_command;
    std::unique_ptr<DesktopSettings> m_settings;
    std::unique_ptr<GnomeCustomShortcut> m_gnome; // only where GNOME's media keys are installed
    std::optional<Combination> m_combination;
    QString m_lastProblem; // what the last click met, until the next change
    std::function<void()> m_changed;
};
