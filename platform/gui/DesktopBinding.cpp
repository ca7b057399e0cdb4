// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/DesktopBinding.h"

#include "platform/base/Logging.h"
#include "platform/gui/DesktopKeyNames.h"
#include "platform/gui/DesktopSettings.h"
#include "platform/gui/GnomeCustomShortcut.h"

#include <algorithm>

// Keeps the recorded combination and ties it to the command that shows and hides the note. With
// GNOME's custom shortcuts available, it adds, moves and removes an entry there; otherwise
// status() explains what to do and lineToCopy() gives the text to paste. setShortcut() has to come
// before addToDesktop(), which works from m_combination. The status is worked out anew at each
// call from the combination, the entry and m_lastProblem, and changed() runs the callback after
// these change.
DesktopBinding::DesktopBinding(Desktop desktop, const QString &program,
                               std::unique_ptr<DesktopSettings> settings)
    : m_desktop(desktop)
    , m_command(toggleCommand(program))
    , m_settings(std::move(settings))
{
    // If the settings are missing or the shortcut is not available, m_gnome stays null and GNOME
    // gets the general advice given to other desktops.
    if (m_desktop == Desktop::Gnome && m_settings) {
        auto gnome = std::make_unique<GnomeCustomShortcut>(*m_settings, m_command);
        if (gnome->isAvailable()) {
            m_gnome = std::move(gnome);
            // GNOME's Settings, or gsettings, may change the entry while we run.
            m_gnome->watch([this] { changed(); });
        }
    }
}

DesktopBinding::~DesktopBinding() = default;

DesktopBinding::Desktop DesktopBinding::desktopOf(const QString &currentDesktop)
{
    // The first known name in the list decides: "ubuntu:GNOME" gives Gnome.
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (name.compare(u"GNOME", Qt::CaseInsensitive) == 0)
            return Desktop::Gnome;
        if (name.compare(u"sway", Qt::CaseInsensitive) == 0)
            return Desktop::Sway;
    }
    return Desktop::Other;
}

QString DesktopBinding::toggleCommand(const QString &program)
{
    // GNOME splits the command as a shell would, and sway runs it through
    // one: a path with a space or a shell character is quoted, whole; so is
    // one with a comma, where sway would end the command. A quote in it is
    // written '"'"' (not '\''), which sway's own parsing of a line keeps.
    const auto plain = [](QChar c) {
        // Only ASCII letters and digits pass, so a path with an accented letter is quoted too.
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               QStringView(u"_/.+@%=:-").contains(c);
    };
    QString quoted = program;
    // For example, /opt/my app/x becomes '/opt/my app/x', and an empty program becomes '' so that
    // --toggle is not taken for the command. The option is added outside the quotes, as an
    // argument of its own.
    if (program.isEmpty() || !std::all_of(program.begin(), program.end(), plain))
        quoted = u'\'' + QString(program).replace(u'\'', QStringLiteral("'\"'\"'")) + u'\'';
    return quoted + QStringLiteral(" --toggle");
}

QString DesktopBinding::gnomeAccelerator() const
{
    // Empty when nothing is recorded; callers also take an empty result for a combination GNOME
    // cannot bind.
    return m_combination
               ? DesktopKeyNames::gnomeAccelerator(m_combination->modifiers, m_combination->key)
               : QString();
}

void DesktopBinding::setShortcut(const std::optional<Combination> &combination)
{
    // Stored before the entry is updated, because gnomeAccelerator() reads it. An entry is only
    // moved here, not created: that is left to addToDesktop().
    m_combination = combination;
    m_lastProblem.clear();
    if (m_gnome && m_gnome->isAdded()) {
        // Re-recorded: the entry moves with it; while recording it binds nothing.
        if (m_gnome->update(gnomeAccelerator()) == GnomeCustomShortcut::Result::Failed)
            m_lastProblem = tr("GNOME's keyboard shortcuts could not be changed.");
    }
    changed();
}

void DesktopBinding::removeShortcut()
{
    // The combination is forgotten even when the entry cannot be removed; m_lastProblem then tells
    // the user that it is still there.
    m_combination.reset();
    m_lastProblem.clear();
    if (m_gnome && m_gnome->isAdded() && !m_gnome->remove())
        m_lastProblem =
            tr("Scrivlet's entry could not be taken out of GNOME's keyboard shortcuts.");
    changed();
}

bool DesktopBinding::canAdd() const
{
    const QString accelerator = gnomeAccelerator();
    // m_gnome is tested first, as the later conditions use it. A combination the entry already
    // has, or one that something else in GNOME uses, cannot be added.
    return m_gnome && !accelerator.isEmpty() && m_gnome->binding() != accelerator &&
           m_gnome->userOf(accelerator).isEmpty();
}

bool DesktopBinding::addToDesktop()
{
    if (!canAdd())
        return false;
    const auto result = m_gnome->add(gnomeAccelerator());
    // A result that is neither Failed nor Bound records no problem, but the method still returns
    // false.
    m_lastProblem = result == GnomeCustomShortcut::Result::Failed
                        ? tr("GNOME's keyboard shortcuts could not be changed.")
                        : QString();
    qCInfo(lcHotKey).noquote() << "GNOME's custom shortcut for Scrivlet:"
                               << (result == GnomeCustomShortcut::Result::Bound
                                       ? m_gnome->binding()
                                       : QStringLiteral("not bound"));
    changed();
    return result == GnomeCustomShortcut::Result::Bound;
}

// Must be called only with m_gnome set, as status() does. The order of the tests matters: a
// working entry is reported first, then one bound to other keys, and only then what stands in the
// way of adding the combination.
QString DesktopBinding::gnomeStatus() const
{
    const QString where = tr("Settings → Keyboard → Custom Shortcuts");
    const QString accelerator = gnomeAccelerator();
    const QString bound = m_gnome->binding();
    if (m_combination && !accelerator.isEmpty() && bound == accelerator)
        return tr("%1 shows and hides the note through GNOME's keyboard shortcuts (%2: "
                  "“Scrivlet: Show or hide the note”).")
            .arg(m_combination->displayName, where);
    // Reached when the entry's keys differ from the recorded ones or none are recorded, so the
    // text shows the binding as GNOME stores it.
    if (m_gnome->isAdded() && !bound.isEmpty())
        return tr("GNOME runs Scrivlet's “Show or hide the note” on %1 (%2).").arg(bound, where);
    if (!m_combination)
        return tr("GNOME gives programs no global shortcuts: record one, and Scrivlet adds it "
                  "to GNOME's keyboard shortcuts for you.");
    if (accelerator.isEmpty())
        return tr("GNOME cannot bind %1: record another combination.")
            .arg(m_combination->displayName);
    // Names the current user of the keys, the same condition that makes canAdd() refuse them.
    const QString user = m_gnome->userOf(accelerator);
    if (!user.isEmpty())
        return tr("GNOME already uses %1 for “%2”: record another combination.")
            .arg(m_combination->displayName, user);
    return tr("GNOME gives programs no global shortcuts: add %1 to GNOME's keyboard shortcuts "
              "to show and hide the note with it.")
        .arg(m_combination->displayName);
}

QString DesktopBinding::status() const
{
    QString text;
    if (m_gnome) {
        text = gnomeStatus();
    } else if (m_desktop == Desktop::Sway) {
        // A combination that sway's config cannot express gives an empty line, and the text then
        // asks for one to be recorded, as if there were none.
        text = m_combination && !lineToCopy().isEmpty()
                   ? tr("sway gives programs no global shortcuts: add this line to your sway "
                        "config (~/.config/sway/config), then reload sway (Super+Shift+C):")
                   : tr("sway gives programs no global shortcuts: record one to get the line "
                        "for your sway config.");
    } else {
        text = m_combination
                   ? tr("This desktop gives programs no global shortcuts: bind this command to "
                        "%1 in its keyboard settings:")
                         .arg(m_combination->displayName)
                   : tr("This desktop gives programs no global shortcuts: bind this command to "
                        "a key in its keyboard settings:");
    }
    // The last failure goes in front of the advice and stays there until a later change or attempt
    // clears it.
    return m_lastProblem.isEmpty() ? text : m_lastProblem + u' ' + text;
}

QString DesktopBinding::lineToCopy() const
{
    // Nothing to paste here: addToDesktop() writes the entry itself.
    if (m_gnome)
        return {};
    if (m_desktop == Desktop::Sway) {
        // With a path /opt/a\b the command is '/opt/a\b' --toggle, and the line carries
        // '/opt/a\\b' --toggle after exec.
        const QString keys =
            m_combination
                ? DesktopKeyNames::swayCombination(m_combination->modifiers, m_combination->key)
                : QString();
        // sway takes backslash escapes out of a config line before its shell
        // sees the command: a backslash in the path is written twice.
        return keys.isEmpty()
                   ? QString()
                   : QStringLiteral("bindsym %1 exec %2")
                         .arg(keys, QString(m_command).replace(u'\\', QStringLiteral("\\\\")));
    }
    return m_command;
}

void DesktopBinding::changed()
{
    // The callback is optional. It also runs after a failed change, so that its owner can show the
    // problem.
    if (m_changed)
        m_changed();
}
