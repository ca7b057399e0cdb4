// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <functional>

/**
 * The desktop's own settings (GSettings): keys of a schema, at the schema's
 * path or, for a relocatable schema, at a path the caller names. Only keys
 * holding a string or a list of strings are read and written here. A schema
 * or key that is not installed reads as nothing and takes no write.
 */
class DesktopSettings
{
public:
    virtual ~DesktopSettings() = default;

    virtual bool hasSchema(const QString &schema) const = 0;
    // The schema's keys that hold a string or a list of strings.
    virtual QStringList stringKeys(const QString &schema) const = 0;
    // The key's one-line summary from the schema, for messages.
    virtual QString summary(const QString &schema, const QString &key) const = 0;
    // A string key's value as one item, a list's as it is. path is empty
    // for the schema's own path.
    virtual QStringList strings(const QString &schema, const QString &path,
                                const QString &key) const = 0;
    [[nodiscard]] virtual bool setString(const QString &schema, const QString &path,
                                         const QString &key, const QString &value) = 0;
    [[nodiscard]] virtual bool setStrings(const QString &schema, const QString &path,
                                          const QString &key, const QStringList &values) = 0;
    // Back to the schema's default (an unset key).
    [[nodiscard]] virtual bool reset(const QString &schema, const QString &path,
                                     const QString &key) = 0;
    // changed runs whenever a key of the schema at path changes, by this
    // program or another; for as long as this object lives.
    virtual void watch(const QString &schema, const QString &path,
                       std::function<void()> changed) = 0;
};
