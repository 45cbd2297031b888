#pragma once

#include <QDBusArgument>
#include <QDBusSignature>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace kestrune {

// One action as org.gtk.Actions describes it, (bgav): enabled, the parameter type ("" for
// none), and the state as an empty array for a stateless action.
struct ActionDescription {
    bool enabled = true;
    QDBusSignature parameterType;
    QVariantList state;
};
using ActionDescriptions = QMap<QString, ActionDescription>;
using ActionEnableChanges = QMap<QString, bool>;

QDBusArgument& operator<<(QDBusArgument& argument, const ActionDescription& description);
const QDBusArgument& operator>>(const QDBusArgument& argument, ActionDescription& description);

// Makes the types above known to QtDBus; safe to call more than once.
void registerActionTypes();

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::ActionDescription)
