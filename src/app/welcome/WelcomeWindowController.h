#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace kestrune {

class Bundle;
class LoginItemService;
class UserDefaults;
class Workspace;
class WelcomeWindow;

// The window shown once at start-up. `onClose` runs at most once, however the window
// closes ("Get Started", the close button, Escape). The owner may destroy the
// controller from inside `onClose`.
class WelcomeWindowController final {
public:
    WelcomeWindowController(Workspace& workspace, UserDefaults& defaults, const Bundle& bundle,
                            LoginItemService& loginItems, std::function<void()> onClose);
    ~WelcomeWindowController();
    WelcomeWindowController(const WelcomeWindowController&) = delete;
    WelcomeWindowController& operator=(const WelcomeWindowController&) = delete;

    // Centres the window and brings it to the front with the application active.
    void show();

    QWidget* window() const;

private:
    std::function<void()> onClose_;
    std::unique_ptr<WelcomeWindow> window_;
};

}  // namespace kestrune
