// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/DesktopSettings.h"

#include <QHash>
#include <QMap>

#include <vector>

// The desktop's settings in memory: the schemas a test declares, with the
// type of each key ("s" or "as"); every write tells the watchers at once.
class FakeDesktopSettings final : public DesktopSettings
{
public:
    struct Key
    {
        QString type; // "s", "as"
        QStringList defaultValue;
        QString summary;
    };

    void declare(const QString &schema, const QString &key, Key declared)
    {
        m_schemas[schema].insert(key, std::move(declared));
    }
    // GNOME's media keys as gnome-settings-daemon installs them, in part.
    void declareGnomeMediaKeys()
    {
        const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
        declare(mediaKeys, QStringLiteral("custom-keybindings"),
                {QStringLiteral("as"), {}, QStringLiteral("List of custom keybindings")});
        declare(mediaKeys, QStringLiteral("terminal"),
                {QStringLiteral("as"), {}, QStringLiteral("Launch terminal")});
        const QString entry = mediaKeys + QStringLiteral(".custom-keybinding");
        for (const char *key : {"name", "binding", "command"})
            declare(entry, QLatin1String(key), {QStringLiteral("s"), {QString()}, {}});
    }
    QHash<QString, QStringList> written() const { return m_values; }
    int writes = 0;
    bool refuseWrites = false;

    bool hasSchema(const QString &schema) const override { return m_schemas.contains(schema); }
    QStringList stringKeys(const QString &schema) const override
    {
        return m_schemas.value(schema).keys();
    }
    QString summary(const QString &schema, const QString &key) const override
    {
        return m_schemas.value(schema).value(key).summary;
    }
    QStringList strings(const QString &schema, const QString &path,
                        const QString &key) const override
    {
        if (!m_schemas.value(schema).contains(key))
            return {};
        return m_values.value(id(schema, path, key),
                              m_schemas.value(schema).value(key).defaultValue);
    }
    bool setString(const QString &schema, const QString &path, const QString &key,
                   const QString &value) override
    {
        return write(schema, path, key, QStringLiteral("s"), {value});
    }
    bool setStrings(const QString &schema, const QString &path, const QString &key,
                    const QStringList &values) override
    {
        return write(schema, path, key, QStringLiteral("as"), values);
    }
    bool reset(const QString &schema, const QString &path, const QString &key) override
    {
        if (refuseWrites || !m_schemas.value(schema).contains(key))
            return false;
        m_values.remove(id(schema, path, key));
        notify();
        return true;
    }
    void watch(const QString &, const QString &, std::function<void()> changed) override
    {
        m_watchers.push_back(std::move(changed));
    }

private:
    static QString id(const QString &schema, const QString &path, const QString &key)
    {
        return schema + u' ' + path + u' ' + key;
    }
    bool write(const QString &schema, const QString &path, const QString &key, const QString &type,
               const QStringList &values)
    {
        if (refuseWrites || m_schemas.value(schema).value(key).type != type)
            return false;
        ++writes;
        m_values.insert(id(schema, path, key), values);
        notify();
        return true;
    }
    void notify()
    {
        const auto watchers = m_watchers;
        for (const auto &changed : watchers)
            changed();
    }

    QHash<QString, QMap<QString, Key>> m_schemas;
    QHash<QString, QStringList> m_values;
    std::vector<std::function<void()>> m_watchers;
};
