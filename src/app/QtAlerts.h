#pragma once

#include "platform/Alerts.h"

#include <QList>
#include <QPointer>

#include <functional>

class QMessageBox;

namespace kestrune {

// Alerts as message boxes that block nothing: a bold heading over the body text, the
// application icon, and buttons left to right in the order given. The answer arrives
// through the completion once the box closes.
class QtAlerts final : public Alerts {
public:
    QtAlerts() = default;
    QtAlerts(const QtAlerts&) = delete;
    QtAlerts& operator=(const QtAlerts&) = delete;
    ~QtAlerts() override;

    void activateApplication() override;
    void show(const Alert& alert, Completion completion) override;

    // Called with the box once it is on screen; tests answer it from here.
    std::function<void(QMessageBox&)> onShown;

private:
    bool activate_ = false;
    QList<QPointer<QMessageBox>> open_;
};

}  // namespace kestrune
