#include "EntryDistinction.h"

#include "AppConstants.h"
#include "ChromiumAppId.h"

#include <array>
#include <utility>

namespace kestrune {

namespace {

struct BrowserPrefix {
    std::string_view prefix;
    std::string_view name;
};

// The longer prefix first: "brave-browser-" before "brave-".
constexpr std::array<BrowserPrefix, 7> chromiumBrowsers{{{"brave-browser-", "Brave"},
                                                         {"chromium-", "Chromium"},
                                                         {"chrome-", "Google Chrome"},
                                                         {"brave-", "Brave"},
                                                         {"msedge-", "Microsoft Edge"},
                                                         {"vivaldi-", "Vivaldi"},
                                                         {"opera-", "Opera"}}};

std::string spaced(std::string_view profile) {
    std::string result(profile);
    for (char& c : result)
        if (c == '_') c = ' ';
    return result;
}

// "Cider", "Apple Music (Chromium, profile Default)".
std::string shownName(const Bundle& bundle, const WatchedEntry& entry, const std::vector<WatchedEntry>& all) {
    const std::string distinction = entryDistinction(bundle, entry, all);
    return distinction.empty() ? entry.name : entry.name + " (" + distinction + ")";
}

}  // namespace

std::optional<WebAppBrowser> webAppBrowserOf(std::string_view desktopID) {
    for (const BrowserPrefix& known : chromiumBrowsers) {
        if (!desktopID.starts_with(known.prefix)) continue;
        std::string_view rest = desktopID.substr(known.prefix.size());
        const auto dash = rest.find('-');
        if (!isChromiumAppId(rest.substr(0, dash))) continue;
        return WebAppBrowser{std::string(known.name), dash == std::string_view::npos ? std::string() : spaced(rest.substr(dash + 1))};
    }
    if (desktopID.starts_with("org.gnome.Epiphany.WebApp_")) return WebAppBrowser{"GNOME Web", {}};
    if (desktopID.starts_with("webapp-")) return WebAppBrowser{"Web Apps", {}};
    return std::nullopt;
}

std::string entryDistinction(const Bundle& bundle, const WatchedEntry& entry, const std::vector<WatchedEntry>& all) {
    if (entry.packaging == Packaging::webApp) {
        if (const auto origin = webAppBrowserOf(entry.desktopID)) {
            if (origin->profile.empty()) return origin->browser;
            return origin->browser + ", " + formatted(localized(bundle, profileFormat), {origin->profile});
        }
    }
    for (const WatchedEntry& other : all) {
        if (&other == &entry || other.desktopID == entry.desktopID) continue;
        if (other.name == entry.name && other.packaging == entry.packaging) return entry.desktopID;
    }
    return {};
}

std::optional<std::string> unitsOnlyNotice(const Bundle& bundle, const std::vector<WatchedEntry>& entries) {
    std::vector<std::string> names;
    for (const WatchedEntry& entry : entries)
        if (entry.coverage == LaunchCoverage::unitsOnly) names.push_back(shownName(bundle, entry, entries));
    if (names.empty()) return std::nullopt;
    if (names.size() == 1) return formatted(localized(bundle, oneCaughtByUnitsFormat), {names.front()});
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return formatted(localized(bundle, severalCaughtByUnitsFormat), {list});
}

}  // namespace kestrune
