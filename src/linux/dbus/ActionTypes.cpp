#include "ActionTypes.h"

#include <QDBusMetaType>
#include <QtGlobal>

// org.gtk.Actions says an action takes no parameter with an empty signature ("g" holding ""),
// and GLib's readers accept nothing else. Before Qt 6.7.2 no public call writes one: an empty
// QDBusSignature is invalid (QDBusUtil::isValidSignature), and the marshaller every path goes
// through (a QDBusArgument operator, an adaptor, QDBusMessage arguments, a QDBusVirtualObject's
// reply) refuses it in QDBusMarshaller::append(const QDBusSignature&) with "Invalid signature
// passed in arguments" (QTBUG-124919). Qt 6.7.2 accepts it, so from there on the public
// operator writes it; before (Debian 12 ships 6.4) it is written the way that function writes
// any other signature: into the message the marshaller is building, with libdbus's call. The
// DescribeAll test reads it back through GLib and fails if either way stops writing it.
#define KESTRUNE_EMPTY_SIGNATURE_BY_HAND (QT_VERSION < QT_VERSION_CHECK(6, 7, 2))

#if KESTRUNE_EMPTY_SIGNATURE_BY_HAND
#include <QtDBus/private/qdbusargument_p.h>

// libdbus's own call, declared with the types of QtDBus's minimal libdbus header: its real
// header cannot share a file with that one. Kestrune links libdbus, as QtDBus does.
extern "C" dbus_bool_t dbus_message_iter_append_basic(DBusMessageIter* iter, int type, const void* value);
#endif

namespace kestrune {

namespace {

void appendSignature(QDBusArgument& argument, const QDBusSignature& signature) {
#if KESTRUNE_EMPTY_SIGNATURE_BY_HAND
    QDBusArgumentPrivate* d = QDBusArgumentPrivate::d(argument);
    if (!d || d->direction != QDBusArgumentPrivate::Marshalling) return;
    QDBusMarshaller* marshaller = d->marshaller();
    if (!marshaller->ok) return;
    if (marshaller->ba) {  // QtDBus is only spelling out the type
        *marshaller->ba += char(DBUS_TYPE_SIGNATURE);
        return;
    }
    const QByteArray text = signature.signature().toUtf8();
    const char* data = text.constData();
    if (!dbus_message_iter_append_basic(&marshaller->iterator, DBUS_TYPE_SIGNATURE, &data)) marshaller->ok = false;
#else
    argument << signature;
#endif
}

}  // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const ActionDescription& description) {
    argument.beginStructure();
    argument << description.enabled;
    appendSignature(argument, description.parameterType);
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
