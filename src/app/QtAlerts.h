#pragma once

#include "platform/Alerts.h"

#include <functional>

class QMessageBox;

namespace kestrune {

// Alerts as application-modal message boxes, buttons left to right in the order given.
class QtAlerts final : public Alerts {
public:
    void activateApplication() override;
    int runModal(const Alert& alert) override;

    // Called with the box once it is on screen; tests answer it from here.
    std::function<void(QMessageBox&)> onShown;

private:
    bool activate_ = false;
};

}  // namespace kestrune
