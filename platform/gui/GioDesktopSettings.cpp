// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/GioDesktopSettings.h"

#include "platform/base/Logging.h"

#include <QByteArray>

#include <vector>

// GLib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// Reads, writes and watches GSettings keys that hold a string or a list of strings. Questions
// about a schema alone look it up afresh and release it; work on values goes through a Handle,
// made on first use for each schema and path and kept in m_handles. Key types are checked before
// GSettings is asked, because it treats a wrong key or type as a programming error. Both setters
// end in write, and one signal connection per Handle serves its watchers.
GSettingsSchema *lookUp(const QString &schema)
{
    // There is no source when no schemas are installed. TRUE searches the parent sources too. A
    // schema found comes with a reference the caller must release.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    return source ? g_settings_schema_source_lookup(source, schema.toUtf8().constData(), TRUE)
                  : nullptr;
}

// GSettings aborts on a malformed path: "/a/b/", no empty part.
bool isValidPath(const QByteArray &path)
{
    return path.startsWith('/') && path.endsWith('/') && !path.contains("//");
}

// Other covers a missing key as well as one of another type.
enum class Kind { Other, String, Strings };

Kind kindOf(GSettingsSchema *schema, const char *key)
{
    if (!g_settings_schema_has_key(schema, key))
        return Kind::Other;
    GSettingsSchemaKey *schemaKey = g_settings_schema_get_key(schema, key);
    const GVariantType *type = g_settings_schema_key_get_value_type(schemaKey);
    const Kind kind = g_variant_type_equal(type, G_VARIANT_TYPE_STRING)         ? Kind::String
                      : g_variant_type_equal(type, G_VARIANT_TYPE_STRING_ARRAY) ? Kind::Strings
                                                                                : Kind::Other;
    // The type belongs to the schema key, so the comparison has to come before this release.
    g_settings_schema_key_unref(schemaKey);
    return kind;
}

} // namespace

// Owns one reference each to the schema and the settings object, taken over from handle() and
// released in the destructor; a copy would release them twice.
struct GioDesktopSettings::Handle
{
    Handle(GSettingsSchema *schema, GSettings *settings)
        : schema(schema)
        , settings(settings)
    {}
    ~Handle()
    {
        // The handler holds a bare pointer to this Handle, and the settings object may outlive it
        // if something else holds a reference.
        if (changedId)
            g_signal_handler_disconnect(settings, changedId);
        g_object_unref(settings);
        g_settings_schema_unref(schema);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    // The key's name is ignored: watchers learn that something changed, not what.
    static void onChanged(GSettings *, const char *, gpointer data)
    {
        // A copy: a watcher may add another.
        const auto watchers = static_cast<Handle *>(data)->watchers;
        for (const auto &changed : watchers)
            changed();
    }

    GSettingsSchema *schema;
    GSettings *settings;
    // 0 until the first watch() connects.
    gulong changedId = 0;
    std::vector<std::function<void()>> watchers;
};

GioDesktopSettings::GioDesktopSettings() = default;

GioDesktopSettings::~GioDesktopSettings() = default;

GioDesktopSettings::Handle *GioDesktopSettings::handle(const QString &schema,
                                                       const QString &path) const
{
    // The line break keeps schema and path apart in the key. An empty path and the schema's own
    // path written out make separate entries.
    const QString id = schema + u'\n' + path;
    if (const auto found = m_handles.constFind(id); found != m_handles.constEnd())
        return found->get();
    GSettingsSchema *found = lookUp(schema);
    if (!found)
        return nullptr;
    // Null for a relocatable schema.
    const char *ownPath = g_settings_schema_get_path(found);
    const QByteArray wanted = path.toUtf8();
    // A fixed schema lives at its own path; a relocatable one needs one.
    const bool fits = ownPath ? (path.isEmpty() || wanted == ownPath) : isValidPath(wanted);
    if (!fits) {
        qCWarning(lcHotKey).noquote() << "No settings of" << schema << "at" << path;
        g_settings_schema_unref(found);
        return nullptr;
    }
    GSettings *settings =
        g_settings_new_full(found, nullptr, ownPath ? nullptr : wanted.constData());
    // The Handle now owns both references. It lives on the heap and stays in m_handles, so the
    // bare pointer returned here, also used as signal data, holds when the hash grows.
    auto made = std::make_shared<Handle>(found, settings);
    m_handles.insert(id, made);
    return made.get();
}

bool GioDesktopSettings::hasSchema(const QString &schema) const
{
    GSettingsSchema *found = lookUp(schema);
    if (found)
        g_settings_schema_unref(found);
    return found;
}

QStringList GioDesktopSettings::stringKeys(const QString &schema) const
{
    GSettingsSchema *found = lookUp(schema);
    if (!found)
        return {};
    QStringList keys;
    gchar **names = g_settings_schema_list_keys(found);
    // The list ends with a null entry.
    for (gchar **name = names; name && *name; ++name) {
        if (kindOf(found, *name) != Kind::Other)
            keys << QString::fromUtf8(*name);
    }
    g_strfreev(names);
    g_settings_schema_unref(found);
    // Sorted so that callers don't depend on the order GLib lists keys in.
    keys.sort();
    return keys;
}

QString GioDesktopSettings::summary(const QString &schema, const QString &key) const
{
    GSettingsSchema *found = lookUp(schema);
    if (!found)
        return {};
    QString text;
    const QByteArray name = key.toUtf8();
    // Asked first because GLib does not allow fetching a key the schema lacks. A key without a
    // summary gives an empty text.
    if (g_settings_schema_has_key(found, name.constData())) {
        GSettingsSchemaKey *schemaKey = g_settings_schema_get_key(found, name.constData());
        text = QString::fromUtf8(g_settings_schema_key_get_summary(schemaKey));
        g_settings_schema_key_unref(schemaKey);
    }
    g_settings_schema_unref(found);
    return text;
}

QStringList GioDesktopSettings::strings(const QString &schema, const QString &path,
                                        const QString &key) const
{
    Handle *settings = handle(schema, path);
    const QByteArray name = key.toUtf8();
    if (!settings)
        return {};
    switch (kindOf(settings->schema, name.constData())) {
    case Kind::String: {
        gchar *value = g_settings_get_string(settings->settings, name.constData());
        const QString text = QString::fromUtf8(value);
        g_free(value);
        // An empty string value still makes a list of one item, unlike a missing schema or key,
        // which gives an empty list.
        return {text};
    }
    case Kind::Strings: {
        QStringList values;
        gchar **list = g_settings_get_strv(settings->settings, name.constData());
        for (gchar **item = list; item && *item; ++item)
            values << QString::fromUtf8(*item);
        g_strfreev(list);
        return values;
    }
    case Kind::Other: break;
    }
    return {};
}

bool GioDesktopSettings::setString(const QString &schema, const QString &path, const QString &key,
                                   const QString &value)
{
    // The new value is floating; write takes it over even when handle() returns null.
    return write(handle(schema, path), key, g_variant_new_string(value.toUtf8().constData()));
}

bool GioDesktopSettings::setStrings(const QString &schema, const QString &path, const QString &key,
                                    const QStringList &values)
{
    GVariantBuilder list;
    // Naming the type here lets an empty list end as a valid empty array of strings.
    g_variant_builder_init(&list, G_VARIANT_TYPE_STRING_ARRAY);
    for (const QString &value : values)
        g_variant_builder_add(&list, "s", value.toUtf8().constData());
    return write(handle(schema, path), key, g_variant_builder_end(&list));
}

bool GioDesktopSettings::write(Handle *settings, const QString &key, GVariant *value)
{
    // Takes over the floating reference, so the unref below frees the value whether or not it was
    // written.
    g_variant_ref_sink(value);
    const QByteArray name = key.toUtf8();
    const Kind kind =
        g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? Kind::String : Kind::Strings;
    // Only a key of the value's own type: GSettings refuses others with a critical.
    const bool written = settings && kindOf(settings->schema, name.constData()) == kind &&
                         g_settings_set_value(settings->settings, name.constData(), value);
    g_variant_unref(value);
    // GSettings hands writes on asynchronously; this waits until they are through, so a program
    // that exits next does not lose them.
    if (written)
        g_settings_sync();
    return written;
}

bool GioDesktopSettings::reset(const QString &schema, const QString &path, const QString &key)
{
    Handle *settings = handle(schema, path);
    const QByteArray name = key.toUtf8();
    // g_settings_reset reports no result, so whether the key can be written is asked beforehand.
    if (!settings || kindOf(settings->schema, name.constData()) == Kind::Other ||
        !g_settings_is_writable(settings->settings, name.constData()))
        return false;
    g_settings_reset(settings->settings, name.constData());
    g_settings_sync();
    return true;
}

void GioDesktopSettings::watch(const QString &schema, const QString &path,
                               std::function<void()> changed)
{
    Handle *settings = handle(schema, path);
    if (!settings)
        return;
    // Stored before the check below, so a later watcher joins the existing connection. A second
    // connection would run each watcher twice per change.
    settings->watchers.push_back(std::move(changed));
    if (settings->changedId)
        return;
    settings->changedId =
        g_signal_connect(settings->settings, "changed", G_CALLBACK(&Handle::onChanged), settings);
    // GSettings tells of changes only to keys read since a handler was connected.
    gchar **names = g_settings_schema_list_keys(settings->schema);
    // Reads keys of every type, since the handler is connected to changes of any key; the values
    // themselves are dropped.
    for (gchar **name = names; name && *name; ++name)
        g_variant_unref(g_settings_get_value(settings->settings, *name));
    g_strfreev(names);
}

// The module's entry point (DesktopSettingsModule loads it by this name).
extern "C" Q_DECL_EXPORT DesktopSettings *scrivlet_make_desktop_settings()
{
    // The caller owns the object; load() puts it straight into a unique_ptr.
    return new GioDesktopSettings;
}
