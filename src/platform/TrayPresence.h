#pragma once

#include "Subscription.h"

#include <cstddef>
#include <functional>

namespace kestrune {

// Whether the desktop shows tray icons at all. Some desktops have no tray; then the icon
// cannot be the way back to Kestrune, and the windows must say what is instead.
class TrayPresence {
public:
    virtual ~TrayPresence() = default;
    virtual bool available() const = 0;
    // `observer` runs on the main thread each time a tray appears or goes away.
    Subscription observeChanges(std::function<void()> observer) { return changed_.subscribe(std::move(observer)); }

protected:
    void notifyChanged() const { changed_.notify(); }
    std::size_t observers() const { return changed_.subscribers(); }

private:
    Notifier changed_;
};

}  // namespace kestrune
