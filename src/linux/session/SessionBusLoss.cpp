#include "SessionBusLoss.h"

#include "buslocalproxy.h"

namespace kestrune {

SessionBusLoss::SessionBusLoss(const QDBusConnection& bus)
    // No sender: the signal is made inside this process, not sent by the daemon.
    : local_(std::make_unique<BusLocalProxy>(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), bus)) {
    connect(local_.get(), &BusLocalProxy::Disconnected, this, &SessionBusLoss::lost);
}

SessionBusLoss::~SessionBusLoss() = default;

}  // namespace kestrune
