#pragma once

#include <functional>
#include <string_view>

namespace kestrune {

// How a request to play ended.
enum class PlayOutcome {
    played,
    notRunningYet,  // the player is not there yet, or left before it was asked
    notPermitted,   // the player or the session refused; asking again will not help
    failed,         // anything else, a player that did not answer in time included
};

// Asks an application's player to start playing. The answer arrives on the main thread,
// never inside the call, so a slow player cannot hold up the caller.
class PlayCommand {
public:
    virtual ~PlayCommand() = default;
    virtual void play(std::string_view applicationID, std::function<void(PlayOutcome)> done) = 0;
};

}  // namespace kestrune
