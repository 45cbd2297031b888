#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

class BusLocalProxy;

namespace kestrune {

// Reports the end of a bus connection: libdbus raises org.freedesktop.DBus.Local's
// Disconnected on the connection itself when the daemon goes away. Without the bus
// Kestrune sees no launches and no longer holds its name, so it has nothing left to do.
class SessionBusLoss final : public QObject {
    Q_OBJECT
public:
    explicit SessionBusLoss(const QDBusConnection& bus);
    ~SessionBusLoss() override;

Q_SIGNALS:
    void lost();

private:
    std::unique_ptr<BusLocalProxy> local_;
};

}  // namespace kestrune
