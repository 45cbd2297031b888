#include "EntryDistinction.h"

#include "AppConstants.h"
#include "AppleMusicFound.h"
#include "ChromiumAppId.h"

#include <algorithm>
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

// "Cider", "Cider (Flatpak)", "Apple Music (Chromium, profile Default)". Outside the list a
// name stands without its row's packaging: another client of that name adds it.
std::string shownName(const Bundle& bundle, const WatchedEntry& entry, const std::vector<WatchedEntry>& all) {
    std::string distinction = entryDistinction(bundle, entry, all);
    const bool named = std::ranges::any_of(all, [&](const WatchedEntry& other) {
        return other.desktopID != entry.desktopID && other.name == entry.name && other.packaging != entry.packaging;
    });
    if (distinction.empty() && named) distinction = localized(bundle, packagingText(entry.packaging));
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

namespace {

// The names of the entries caught as `coverage`, in one of the two forms.
std::optional<std::string> namedNotice(const Bundle& bundle, const std::vector<WatchedEntry>& entries,
                                       LaunchCoverage coverage, EnglishText one, EnglishText several) {
    std::vector<std::string> names;
    for (const WatchedEntry& entry : entries)
        if (entry.coverage == coverage) names.push_back(shownName(bundle, entry, entries));
    if (names.empty()) return std::nullopt;
    if (names.size() == 1) return formatted(localized(bundle, one), {names.front()});
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return formatted(localized(bundle, several), {list});
}

}  // namespace

std::optional<std::string> unitsOnlyNotice(const Bundle& bundle, const std::vector<WatchedEntry>& entries) {
    return namedNotice(bundle, entries, LaunchCoverage::unitsOnly, oneCaughtByUnitsFormat, severalCaughtByUnitsFormat);
}

std::optional<std::string> notCaughtNotice(const Bundle& bundle, const std::vector<WatchedEntry>& entries) {
    const bool someCaught = std::ranges::any_of(entries, [](const WatchedEntry& e) { return e.coverage != LaunchCoverage::nowhere; });
    if (!someCaught) return std::nullopt;
    return namedNotice(bundle, entries, LaunchCoverage::nowhere, oneNotCaughtFormat, severalNotCaughtFormat);
}

std::optional<std::string> launchNotice(const Bundle& bundle, LaunchCoverage coverage,
                                        const std::vector<WatchedEntry>& entries) {
    const auto general = launchCoverageNotice(coverage);
    if (!general) return std::nullopt;
    const auto named = coverage == LaunchCoverage::unitsOnly ? unitsOnlyNotice(bundle, entries) : notCaughtNotice(bundle, entries);
    return named ? named : std::optional(localized(bundle, *general));
}

}  // namespace kestrune
