#include "LoginItem.h"

namespace kestrune {

void LoginItem::set(bool enabled) {
    if (enabled) {
        if (!service_.registerItem()) service_.openLoginItemsSettings();
    } else if (!service_.unregisterItem()) {
        service_.openLoginItemsSettings();
    }
}

bool LoginItem::isEnabled() const { return service_.status() == LoginItemService::Status::enabled; }

}  // namespace kestrune
