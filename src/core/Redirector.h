#pragma once

#include "Player.h"
#include "Preferences.h"
#include "platform/Platform.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Replaces Apple Music with the user's player whenever it launches. A web app of Apple
// Music is a window of the user's browser: its windows are closed, and nothing is killed.
// Its windows are followed too while redirection is on, so that one started in no unit,
// or by the browser itself, is closed the same way.
class Redirector {
public:
    explicit Redirector(const Platform& platform);

    // Watches launches from now on, and handles any Apple Music that already runs.
    void start();
    // Lets the next redirect without a player show its alert again.
    void resetWarning();
    void applicationDidLaunch(const RunningApplication& app);
    // A window of a web app of Apple Music mapped, however it started.
    void webAppWindowMapped(const WindowIdentity& windows);

private:
    void redirect(const RunningApplication& app);
    // Ends it, and opens the player once it is gone.
    void terminate(const RunningApplication& app, const Player& player);
    void openOnceInGuard(const Player& player);
    void followWindows(bool firstTime);
    void closeWebApp(const WindowIdentity& windows, std::chrono::milliseconds wait);
    // Ends the process of its own the web app runs in, and opens the player once it is ended.
    void endWebAppProcess(const WindowIdentity& windows);
    void webAppAnswered(const WindowCloseReport& report);
    void warnNoPlayer();
    void noPlayerAnswered(std::size_t button, bool offeredSpotify);
    void open(const Player& player);
    void play(const std::string& bundleID, int attempt);

    Platform platform_;
    Preferences preferences_;
    std::optional<Clock::TimePoint> lastRedirect_;  // none: the distant past
    bool warnedNoPlayer_ = false;
    bool noPlayerAlertOpen_ = false;
    std::optional<bool> following_;  // none: not yet told
    // The web apps whose windows are being closed: a window of one that maps meanwhile is
    // that request's to close.
    std::vector<WindowIdentity> closing_;
    Subscription defaults_;
    // Blocks scheduled for later hold this weakly, so none runs after the redirector is gone.
    std::shared_ptr<Redirector*> self_;
};

}  // namespace kestrune
