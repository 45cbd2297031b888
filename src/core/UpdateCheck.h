#pragma once

#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/MainQueue.h"
#include "platform/VersionFeed.h"
#include "platform/ApplicationLauncher.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// What to tell the user about the feed's answer, and what "Download" opens.
struct UpdateDecision {
    Alert alert;
    // Set for a newer version; the answer names an http or https page, since one whose
    // address is refused (a document from the network must not make us open a local file,
    // another scheme or a command) is no answer at all.
    std::optional<std::string> downloadURL;
};

UpdateDecision decideUpdate(const std::optional<VersionInfo>& answer, const Bundle& bundle);

// True for an absolute http or https URL with a host and no user part: an address such as
// https://example.org@elsewhere/ disguises where it leads.
bool isWebURL(std::string_view url);

// "Check for Updates…": fetches the feed, then shows the alert on the main queue.
// Checks may overlap, but only one update alert is on screen at a time: an answer that
// arrives while one is shown waits, and each shows its own alert in turn.
class UpdateCheck {
public:
    UpdateCheck(VersionFeed& feed, MainQueue& queue, Alerts& alerts, ApplicationLauncher& launcher, const Bundle& bundle)
        : feed_(feed),
          queue_(queue),
          alerts_(alerts),
          launcher_(launcher),
          bundle_(bundle),
          self_(std::make_shared<UpdateCheck*>(this)) {}
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    void checkForUpdates();
    void present(const std::optional<VersionInfo>& answer);

private:
    VersionFeed& feed_;
    MainQueue& queue_;
    Alerts& alerts_;
    ApplicationLauncher& launcher_;
    const Bundle& bundle_;
    void showNext();

    bool alertOpen_ = false;
    std::deque<std::optional<VersionInfo>> waiting_;
    // The alert's completion holds this weakly, so it does nothing once we are gone.
    std::shared_ptr<UpdateCheck*> self_;
};

}  // namespace kestrune
