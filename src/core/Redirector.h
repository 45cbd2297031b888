#pragma once

#include "Player.h"
#include "Preferences.h"
#include "platform/Platform.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

// Replaces Apple Music with the user's player whenever it launches. A web app of Apple
// Music is a window of the user's browser: its windows are closed, and nothing is killed.
class Redirector {
public:
    explicit Redirector(const Platform& platform);

    // Watches launches from now on, and handles any Apple Music that already runs.
    void start();
    // Lets the next redirect without a player show its alert again.
    void resetWarning();
    void applicationDidLaunch(const RunningApplication& app);

private:
    void redirect(const RunningApplication& app);
    // Ends it, and opens the player once it is gone.
    void terminate(const RunningApplication& app, const Player& player);
    void openOnceInGuard(const Player& player);
    void closeWebApp(const WindowIdentity& windows);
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
    // Blocks scheduled for later hold this weakly, so none runs after the redirector is gone.
    std::shared_ptr<Redirector*> self_;
};

}  // namespace kestrune
