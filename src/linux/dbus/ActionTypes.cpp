#include "ActionTypes.h"

#include <QDBusMetaType>
#include <QtDBus/private/qdbusargument_p.h>

#include <dlfcn.h>

namespace kestrune {

namespace {

// QtDBus refuses to write an empty signature, yet that is how org.gtk.Actions says an action
// takes no parameter, and GLib's readers accept nothing else. So it is written the way QtDBus
// writes any signature: into the message its marshaller is building, with libdbus's call.
void appendSignature(QDBusArgument& argument, const QByteArray& signature) {
    QDBusArgumentPrivate* d = QDBusArgumentPrivate::d(argument);
    if (!d || d->direction != QDBusArgumentPrivate::Marshalling) return;
    QDBusMarshaller* marshaller = d->marshaller();
    if (!marshaller->ok) return;
    if (marshaller->ba) {  // QtDBus is only spelling out the type
        *marshaller->ba += char(DBUS_TYPE_SIGNATURE);
        return;
    }
    using AppendBasic = dbus_bool_t (*)(DBusMessageIter*, int, const void*);
    // libdbus is loaded already: QtDBus runs on it.
    static const auto appendBasic = reinterpret_cast<AppendBasic>(dlsym(RTLD_DEFAULT, "dbus_message_iter_append_basic"));
    const char* data = signature.constData();
    if (!appendBasic || !appendBasic(&marshaller->iterator, DBUS_TYPE_SIGNATURE, &data)) marshaller->ok = false;
}

}  // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const ActionDescription& description) {
    argument.beginStructure();
    argument << description.enabled;
    appendSignature(argument, description.parameterType.signature().toUtf8());
    // Element type spelled out: QtDBus writes an empty QVariantList with none, which libdbus rejects.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QVariant& value : description.state) argument << QDBusVariant(value);
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ActionDescription& description) {
    argument.beginStructure();
    argument >> description.enabled >> description.parameterType >> description.state;
    argument.endStructure();
    return argument;
}

void registerActionTypes() {
    qDBusRegisterMetaType<ActionDescription>();
    qDBusRegisterMetaType<ActionDescriptions>();
    qDBusRegisterMetaType<ActionEnableChanges>();
}

}  // namespace kestrune
