#include "SettingsWindowController.h"

#include <QWidget>

namespace kestrune {

// Filled in by the window itself; declared here so the controller compiles on its own.
class SettingsWindow : public QWidget {};

SettingsWindowController::SettingsWindowController(Workspace& workspace, UserDefaults& defaults, const Bundle& bundle,
                                                   LoginItemService& loginItems)
    : workspace_(workspace), defaults_(defaults), bundle_(bundle), loginItems_(loginItems) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show(std::optional<SettingsPane>) {
    if (!window_) window_ = std::make_unique<SettingsWindow>();
    window_->show();
}

QWidget* SettingsWindowController::window() const { return window_.get(); }

}  // namespace kestrune
