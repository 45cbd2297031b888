#pragma once

#include "platform/LoginItemService.h"

namespace kestrune {

// Starts this application at login, or stops doing so, through the desktop's service.
// Holds no state: the answer is read from the service every time.
class LoginItem {
public:
    explicit LoginItem(LoginItemService& service) : service_(service) {}

    // Never fails towards the caller: when the change fails, or still needs the user's
    // approval, the place where the user manages login items opens instead.
    void set(bool enabled);
    bool isEnabled() const;

private:
    LoginItemService& service_;
};

}  // namespace kestrune
