#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace kestrune {

struct PlayOutcome {
    enum class Status { success, failed, cannotCreateScript };
    Status status = Status::success;
    std::optional<int> errorNumber;  // set for some failures only

    static PlayOutcome succeeded() { return {}; }
    static PlayOutcome failed(std::optional<int> number) { return {Status::failed, number}; }
    static PlayOutcome cannotCreate() { return {Status::cannotCreateScript, std::nullopt}; }
};

// Error numbers a play command reports.
namespace PlayError {
inline constexpr int notRunning = -600;
inline constexpr int notPermitted = -1743;
inline constexpr int timedOut = -1712;
inline constexpr int otherFailure = -1708;
}  // namespace PlayError

// Sends a one-line play script to a player. The answer arrives on the main thread,
// never inside the call, so a slow player cannot hold up the caller.
class PlayCommand {
public:
    virtual ~PlayCommand() = default;
    virtual void execute(std::string_view script, std::function<void(PlayOutcome)> done) = 0;
};

}  // namespace kestrune
