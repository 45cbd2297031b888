#pragma once

#include <functional>
#include <string_view>

namespace kestrune {

// Starting applications and opening URLs the way the desktop does.
class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;

    // Launches the application of `desktopEntry`, or brings it forward when it already runs,
    // and calls `completion` exactly once, on the main thread, whether or not that worked.
    virtual void openApplication(std::string_view desktopEntry, std::function<void()> completion) = 0;
    // Opens the URL with the user's default handler.
    virtual void openURL(std::string_view url) = 0;
};

}  // namespace kestrune
