#include "tray/DBusMenuExporter.h"

#include "tray/DBusMenuObject.h"
#include "tray/DBusMenuTypes.h"

namespace kestrune {

DBusMenuExporter::DBusMenuExporter(QDBusConnection bus, QString path, QMenu& menu, std::function<void()> refill)
    : bus_(std::move(bus)), path_(std::move(path)), tree_(menu) {
    registerDBusMenuTypes();
    object_ = new DBusMenuObject(this, tree_, std::move(refill));
    exported_ = bus_.registerObject(path_, object_,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                       QDBusConnection::ExportAllProperties);
}

DBusMenuExporter::~DBusMenuExporter() {
    if (exported_) bus_.unregisterObject(path_);
}

void DBusMenuExporter::refresh() {
    // Until a host asks, there is no copy to keep current, and filling the menu would load
    // its images for nothing.
    if (object_->readByHost()) object_->sync(true);
}

}  // namespace kestrune
