#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kestrune {

struct Alert {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // in the order shown

    friend bool operator==(const Alert&, const Alert&) = default;
};

// Alerts and bringing this application to the front.
class Alerts {
public:
    // Gets the button chosen, as its place in Alert::buttons. Escape and closing the window
    // choose the last button.
    using Completion = std::function<void(std::size_t button)>;

    virtual ~Alerts() = default;
    virtual void activateApplication() = 0;
    // Puts the alert on screen and returns at once: nothing waits for the user, so launches,
    // the tray and its menu go on being served meanwhile. `completion` runs once, on the
    // main thread, when the user answers; never if the application ends first.
    virtual void show(const Alert& alert, Completion completion) = 0;
};

}  // namespace kestrune
