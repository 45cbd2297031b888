#pragma once

#include <functional>

namespace kestrune {

// The welcome window's one piece of state: whether the user wants Kestrune to open at
// login. It always starts off and touches nothing until "Get Started".
class WelcomeState {
public:
    bool openAtLogin() const { return openAtLogin_; }
    void setOpenAtLogin(bool on) {
        openAtLogin_ = on;
        if (changed) changed();
    }

    std::function<void()> changed;

private:
    bool openAtLogin_ = false;
};

}  // namespace kestrune
