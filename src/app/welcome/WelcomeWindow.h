#pragma once

namespace kestrune {

// The welcome window as the application delegate sees it.
class WelcomeWindow {
public:
    virtual ~WelcomeWindow() = default;
    virtual void show() = 0;
};

}  // namespace kestrune
