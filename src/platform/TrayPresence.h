#pragma once

#include <functional>

namespace kestrune {

// Whether the desktop shows tray icons at all. Some desktops have no tray; then the icon
// cannot be the way back to Kestrune, and the windows must say what is instead.
class TrayPresence {
public:
    using ObserverID = int;

    virtual ~TrayPresence() = default;
    virtual bool available() const = 0;
    // `observer` runs on the main thread each time a tray appears or goes away.
    virtual ObserverID addObserver(std::function<void()> observer) = 0;
    virtual void removeObserver(ObserverID id) = 0;
};

}  // namespace kestrune
