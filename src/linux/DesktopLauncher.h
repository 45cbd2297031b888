#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Starts desktop entries and URL handlers through GIO, which handles field codes,
// Terminal= and D-Bus activation.
class DesktopLauncher {
public:
    struct Launched {
        std::string applicationID;  // the desktop ID without ".desktop"
        std::vector<long long> pids;  // the processes started; none for D-Bus activation
    };

    struct Entry {
        std::string applicationID;  // the desktop ID without ".desktop"
        bool dbusActivatable = false;
    };
    // None when the entry cannot be read.
    std::optional<Entry> describe(std::string_view desktopFile) const;

    // None when the entry cannot be read or GIO could not start it.
    std::optional<Launched> launch(std::string_view desktopFile) const;

    // Opens the URL with the user's default handler for its scheme; false when none could.
    bool openURI(std::string_view uri) const;
};

}  // namespace kestrune
