#include "WelcomeWindowController.h"

#include <QWidget>

namespace kestrune {

// Filled in by the window itself; declared here so the controller compiles on its own.
class WelcomeWindow : public QWidget {};

WelcomeWindowController::WelcomeWindowController(Workspace&, UserDefaults&, const Bundle&, LoginItemService&,
                                                 std::function<void()> onClose)
    : onClose_(std::move(onClose)), window_(std::make_unique<WelcomeWindow>()) {}

WelcomeWindowController::~WelcomeWindowController() = default;

void WelcomeWindowController::show() { window_->show(); }

QWidget* WelcomeWindowController::window() const { return window_.get(); }

}  // namespace kestrune
