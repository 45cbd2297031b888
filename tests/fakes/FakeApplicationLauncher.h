#pragma once

#include "platform/ApplicationLauncher.h"

#include <functional>
#include <string>
#include <vector>

namespace kestrune::fakes {

// Records what is opened; the test decides when open requests complete.
class FakeApplicationLauncher final : public ApplicationLauncher {
public:
    struct OpenRequest {
        std::string desktopEntry;
        std::function<void()> completion;
    };

    // Completes the oldest pending open request, after `onOpened` has seen its entry.
    void completeOpen();

    std::vector<OpenRequest> pendingOpens;
    std::vector<std::string> openedApplications;  // desktop entries of every open request, in order
    std::vector<std::string> openedURLs;
    // Runs as an open completes: lets the desktop start the application then.
    std::function<void(const std::string& desktopEntry)> onOpened;

    // ApplicationLauncher.
    void openApplication(std::string_view desktopEntry, std::function<void()> completion) override;
    void openURL(std::string_view url) override;
};

}  // namespace kestrune::fakes
