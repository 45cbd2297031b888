#pragma once

#include "WelcomeWindow.h"

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace kestrune {

class Bundle;
class LoginItemService;
class TrayPresence;
class UserDefaults;
class ApplicationCatalogue;
class WelcomeView;

// The window shown at start-up until the user has been through it once. `onClose`
// runs at most once, however the window closes ("Get Started", the close button,
// Escape). The owner may destroy the controller from inside `onClose`.
class WelcomeWindowController final : public WelcomeWindow {
public:
    WelcomeWindowController(ApplicationCatalogue& applications, UserDefaults& defaults, const Bundle& bundle,
                            LoginItemService& loginItems, TrayPresence& tray, std::function<void()> onClose);
    ~WelcomeWindowController() override;
    WelcomeWindowController(const WelcomeWindowController&) = delete;
    WelcomeWindowController& operator=(const WelcomeWindowController&) = delete;

    // Centres the window and brings it to the front with the application active.
    void show() override;
    void close();

    QWidget* window() const;
    WelcomeView* view() const { return view_; }

private:
    void windowWillClose();

    std::function<void()> onClose_;
    QDialog* window_;  // deleted later: the owner may drop us from inside its own signal
    WelcomeView* view_;
    // The view's "done" callback holds this weakly, so it does nothing once we are gone.
    std::shared_ptr<WelcomeWindowController*> self_;
};

}  // namespace kestrune
