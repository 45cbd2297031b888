#pragma once

#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/MainQueue.h"
#include "platform/VersionFeed.h"
#include "platform/ApplicationLauncher.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// What to tell the user about the feed's answer, and what "Download" opens.
struct UpdateDecision {
    Alert alert;
    // Set only for a newer version whose page is an http or https URL: a document from
    // the network must not make us open a local file, another scheme or a command.
    std::optional<std::string> downloadURL;
};

UpdateDecision decideUpdate(const std::optional<VersionInfo>& answer, const Bundle& bundle);

// True for an absolute http or https URL with a host.
bool isWebURL(std::string_view url);

// "Check for Updates…": fetches the feed, then shows the alert on the main queue.
// Nothing guards against a check already running; each answer shows its own alert.
class UpdateCheck {
public:
    UpdateCheck(VersionFeed& feed, MainQueue& queue, Alerts& alerts, ApplicationLauncher& launcher, const Bundle& bundle)
        : feed_(feed), queue_(queue), alerts_(alerts), launcher_(launcher), bundle_(bundle) {}

    void checkForUpdates();
    void present(const std::optional<VersionInfo>& answer);

private:
    VersionFeed& feed_;
    MainQueue& queue_;
    Alerts& alerts_;
    ApplicationLauncher& launcher_;
    const Bundle& bundle_;
};

}  // namespace kestrune
