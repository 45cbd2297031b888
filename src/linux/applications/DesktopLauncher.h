#pragma once

#include "platform/ApplicationLauncher.h"

#include <QObject>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class MprisPlayCommand;
class SystemdUnits;

// Starts desktop entries and URL handlers through GIO (loaded on the first start), which
// handles field codes, Terminal= and D-Bus activation, and puts what it starts in a scope
// of its own.
class DesktopLauncher final : public QObject, public ApplicationLauncher {
    Q_OBJECT
public:
    struct Launched {
        std::string applicationID;    // the desktop ID without ".desktop"
        std::vector<long long> pids;  // the processes started; none for D-Bus activation
    };

    struct Entry {
        std::string applicationID;  // the desktop ID without ".desktop"
        bool dbusActivatable = false;
    };

    // `units` and `players` must outlive the launcher.
    DesktopLauncher(SystemdUnits& units, MprisPlayCommand& players, QObject* parent = nullptr);

    void openApplication(std::string_view desktopEntry, std::function<void()> completion) override;
    void openURL(std::string_view url) override;

    // None when the entry cannot be read.
    static std::optional<Entry> describe(std::string_view desktopFile);
    // None when the entry cannot be read or GIO could not start it. Safe on any thread.
    static std::optional<Launched> launch(std::string_view desktopFile);
    // Opens the URL with the user's default handler for its scheme; false when none could.
    // Safe on any thread.
    static bool openURI(std::string_view uri);

private:
    void start(const std::string& desktopEntry, std::function<void()> completion);
    void placeInScopes(const std::optional<Launched>& launched, std::function<void()> completion);

    SystemdUnits& units_;
    MprisPlayCommand& players_;
};

}  // namespace kestrune
