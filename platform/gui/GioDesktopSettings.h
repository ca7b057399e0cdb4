// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gui/DesktopSettings.h"

#include <QHash>

#include <memory>

struct _GVariant;

// DesktopSettings through GIO's GSettings (dconf in a desktop session; the
// backend GSETTINGS_BACKEND names otherwise). Change notices arrive through
// GLib's main context, which Qt's event loop runs.
class GioDesktopSettings final : public DesktopSettings
{
public:
    GioDesktopSettings();
    ~GioDesktopSettings() override;
    GioDesktopSettings(const GioDesktopSettings &) = delete;
    GioDesktopSettings &operator=(const GioDesktopSettings &) = delete;

    bool hasSchema(const QString &schema) const override;
    QStringList stringKeys(const QString &schema) const override;
    QString summary(const QString &schema, const QString &key) const override;
    QStringList strings(const QString &schema, const QString &path,
                        const QString &key) const override;
    [[nodiscard]] bool setString(const QString &schema, const QString &path, const QString &key,
                                 const QString &value) override;
    [[nodiscard]] bool setStrings(const QString &schema, const QString &path, const QString &key,
                                  const QStringList &values) override;
    [[nodiscard]] bool reset(const QString &schema, const QString &path,
                             const QString &key) override;
    void watch(const QString &schema, const QString &path, std::function<void()> changed) override;

private:
    struct Handle;
    // The settings object for schema at path, made once; null when the
    // schema is not installed or the path does not fit it.
    Handle *handle(const QString &schema, const QString &path) const;
    // Writes value (a string or list of strings, floating) to a key of its type.
    [[nodiscard]] static bool write(Handle *settings, const QString &key, _GVariant *value);

    mutable QHash<QString, std::shared_ptr<Handle>> m_handles;
};
