// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/GnomeCustomShortcut.h"

#include "platform/base/Logging.h"
#include "platform/gui/DesktopKeyNames.h"
#include "platform/gui/DesktopSettings.h"

namespace {

// Keeps one entry in GNOME's custom shortcuts by reading and writing desktop settings through a
// DesktopSettings it only refers to. GNOME's list under kSchema holds entry paths, while the
// entry's own name, command and binding live under kEntrySchema at kPath. add() asks userOf()
// whether the keys are taken, writes the entry and then lists it; update() goes through add() when
// the stored binding or command differs. No setting is cached, so a query reads what is stored at
// that moment.
const QString kSchema = QLatin1String(GnomeCustomShortcut::schema);
const QString kEntrySchema = QLatin1String(GnomeCustomShortcut::entrySchema);
const QString kListKey = QLatin1String(GnomeCustomShortcut::listKey);
const QString kPath = QLatin1String(GnomeCustomShortcut::path);
const QString kName = QStringLiteral("name");
const QString kCommand = QStringLiteral("command");
const QString kBinding = QStringLiteral("binding");
const QString kEntryName = QStringLiteral("Scrivlet: Show or hide the note");

// The schemas whose keys GNOME binds to keys (the window manager's, the
// shell's and the media keys'), each at its own path.
const char *const kBindingSchemas[] = {
    "org.gnome.desktop.wm.keybindings",
    "org.gnome.mutter.keybindings",
    "org.gnome.mutter.wayland.keybindings",
    "org.gnome.shell.keybindings",
    GnomeCustomShortcut::schema,
};

} // namespace

GnomeCustomShortcut::GnomeCustomShortcut(DesktopSettings &settings, QString command)
    : m_settings(settings)
    , m_command(std::move(command))
{}

bool GnomeCustomShortcut::isAvailable() const
{
    // Both are needed: the list belongs to the first schema, the entry's three values to the
    // second.
    return m_settings.hasSchema(kSchema) && m_settings.hasSchema(kEntrySchema);
}

bool GnomeCustomShortcut::isAdded() const
{
    return m_settings.strings(kSchema, {}, kListKey).contains(kPath);
}

QString GnomeCustomShortcut::binding() const
{
    if (!isAdded())
        return {};
    // The value is read as a list of strings; value(0) gives an empty string when that list is
    // empty.
    return m_settings.strings(kEntrySchema, kPath, kBinding).value(0);
}

QString GnomeCustomShortcut::userOf(const QString &accelerator) const
{
    // Both sides are compared in canonical form, so two spellings of the same keys match. Without
    // the early return, an empty result here would match any stored value whose canonical form is
    // empty too.
    const QString wanted = DesktopKeyNames::canonicalGnomeAccelerator(accelerator);
    if (wanted.isEmpty())
        return {};
    const auto holds = [&wanted](const QStringList &values) {
        for (const QString &value : values) {
            if (DesktopKeyNames::canonicalGnomeAccelerator(value) == wanted)
                return true;
        }
        return false;
    };
    for (const char *schemaName : kBindingSchemas) {
        const QString schema = QLatin1String(schemaName);
        const QStringList keys = m_settings.stringKeys(schema);
        for (const QString &key : keys) {
            // The list key holds entry paths, not accelerators; the entries it names are looked at
            // in the loop below.
            if (key != kListKey && holds(m_settings.strings(schema, {}, key)))
                return m_settings.summary(schema, key);
        }
    }
    for (const QString &entry : m_settings.strings(kSchema, {}, kListKey)) {
        // Our own entry is left out. Otherwise adding it again with the keys it already has would
        // find itself as the user, and add() would clear its binding.
        if (entry != kPath && holds(m_settings.strings(kEntrySchema, entry, kBinding)))
            return m_settings.strings(kEntrySchema, entry, kName).value(0);
    }
    return {};
}

GnomeCustomShortcut::Result GnomeCustomShortcut::add(const QString &accelerator)
{
    const bool inUse = !userOf(accelerator).isEmpty();
    // The entry is complete before gsd-media-keys sees it in the list.
    if (!m_settings.setString(kEntrySchema, kPath, kName, kEntryName) ||
        !m_settings.setString(kEntrySchema, kPath, kCommand, m_command) ||
        !m_settings.setString(kEntrySchema, kPath, kBinding, inUse ? QString() : accelerator)) {
        // The || chain stops at the first refused write, and the list is not touched then. Values
        // written before the refusal stay at the entry's path.
        qCWarning(lcHotKey) << "GNOME's keyboard shortcuts refused Scrivlet's entry";
        return Result::Failed;
    }
    QStringList list = m_settings.strings(kSchema, {}, kListKey);
    // A second add() rewrites the values but does not list the path twice. The path is appended to
    // the list just read, so the other entries keep their order.
    if (!list.contains(kPath)) {
        list << kPath;
        if (!m_settings.setStrings(kSchema, {}, kListKey, list)) {
            qCWarning(lcHotKey) << "GNOME's list of custom shortcuts cannot be written";
            return Result::Failed;
        }
    }
    return inUse ? Result::InUse : Result::Bound;
}

GnomeCustomShortcut::Result GnomeCustomShortcut::update(const QString &accelerator)
{
    if (!isAdded())
        return Result::Failed;
    // The stored text is compared as it stands, so another spelling of the same keys is written
    // again. An entry left unbound because its keys were in use has an empty binding, so the next
    // update() with those keys tries them anew.
    if (binding() == accelerator &&
        m_settings.strings(kEntrySchema, kPath, kCommand).value(0) == m_command)
        return Result::Bound; // nothing to write
    return add(accelerator);
}

bool GnomeCustomShortcut::remove()
{
    QStringList list = m_settings.strings(kSchema, {}, kListKey);
    // The list is written only if the path was in it. When that write fails, the entry's values
    // are left alone, so a listed entry does not lose its command.
    if (list.removeAll(kPath) > 0 && !m_settings.setStrings(kSchema, {}, kListKey, list))
        return false;
    bool reset = true;
    // reset() stands before the && so that the remaining keys are still reset after one has
    // failed.
    for (const QString &key : {kName, kCommand, kBinding})
        reset = m_settings.reset(kEntrySchema, kPath, key) && reset;
    return reset;
}

void GnomeCustomShortcut::watch(std::function<void()> changed)
{
    // The first watch gets a copy and the last takes the original; moving it in the first call
    // would leave the second with an empty function.
    m_settings.watch(kSchema, {}, changed);
    m_settings.watch(kEntrySchema, kPath, std::move(changed));
}
