#pragma once

#include "platform/ApplicationLauncher.h"

#include <QObject>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class SystemdUnits;

// Starts desktop entries and URL handlers through GIO, which handles field codes,
// Terminal= and D-Bus activation, and puts what it starts in a scope of its own.
class DesktopLauncher final : public QObject, public ApplicationLauncher {
    Q_OBJECT
public:
    struct Launched {
        std::string applicationID;    // the desktop ID without ".desktop"
        std::vector<long long> pids;  // the processes started; none for D-Bus activation
    };

    // `units` must outlive the launcher.
    explicit DesktopLauncher(SystemdUnits& units, QObject* parent = nullptr);

    void openApplication(std::string_view desktopEntry, std::function<void()> completion) override;
    void openURL(std::string_view url) override;

    // None when the entry cannot be read or GIO could not start it.
    static std::optional<Launched> launch(std::string_view desktopFile);
    // Opens the URL with the user's default handler for its scheme; false when none could.
    static bool openURI(std::string_view uri);

private:
    SystemdUnits& units_;
};

}  // namespace kestrune
