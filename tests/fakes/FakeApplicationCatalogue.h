#pragma once

#include "platform/ApplicationCatalogue.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kestrune::fakes {

// Installed applications the test adds and removes; each change reaches the observers.
class FakeApplicationCatalogue final : public ApplicationCatalogue {
public:
    // Test side.
    void install(const std::string& bundleID, std::optional<Icon> icon = Icon{Icon::Source::theme, "icon"});
    void uninstall(const std::string& bundleID);
    // The bundle ID whose entry `desktopEntry` is, if it is installed.
    std::optional<std::string> bundleIDFor(std::string_view desktopEntry) const;

    int lookups = 0;  // desktopEntry calls
    // Subscriptions to changes still held: one left by a destroyed observer is a leak.
    std::size_t observerCount() const { return observers(); }
    // Runs at each lookup, before it is answered: lets a test change the catalogue mid-decision.
    std::function<void(std::string_view bundleID)> onLookup;

    static std::string entryFor(const std::string& bundleID) {
        return "/usr/share/applications/" + bundleID + ".desktop";
    }

    // ApplicationCatalogue.
    std::optional<std::string> desktopEntry(std::string_view bundleID) override;
    std::optional<Icon> icon(std::string_view desktopEntry) override;

private:
    std::map<std::string, std::optional<Icon>, std::less<>> installed_;  // bundle ID to icon
};

}  // namespace kestrune::fakes
