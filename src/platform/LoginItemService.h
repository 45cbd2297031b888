#pragma once

namespace kestrune {

// The desktop's record of whether this application starts at login.
class LoginItemService {
public:
    enum class Status { notRegistered, enabled };

    virtual ~LoginItemService() = default;
    virtual bool registerItem() = 0;    // false when it failed
    virtual bool unregisterItem() = 0;  // false when it failed
    virtual Status status() const = 0;
    // Where the user manages login items by hand.
    virtual void openLoginItemsSettings() = 0;
};

}  // namespace kestrune
