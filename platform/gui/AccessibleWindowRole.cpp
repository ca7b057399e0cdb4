// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/AccessibleWindowRole.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Links the two halves: set() stores the role on the window as a dynamic property under this name,
// and the factory reads it back when an interface is asked for.
constexpr char kRoleProperty[] = "scrivletAccessibleRole";

QAccessibleInterface *windowWithRole(const QString &className, QObject *object)
{
    Q_UNUSED(className)
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(kRoleProperty);
    // Null leaves the object to the other factories, so a widget without a role keeps its usual
    // interface.
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void AccessibleWindowRole::set(QWidget &window, QAccessible::Role role)
{
    window.setProperty(kRoleProperty, int(role));
}

void AccessibleWindowRole::install()
{
    QAccessible::installFactory(&windowWithRole);
}
