#include "AppleMusicFound.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace kestrune {

namespace {

constexpr std::array packagings{Packaging::package, Packaging::flatpak, Packaging::snap, Packaging::appImage, Packaging::webApp};
constexpr std::array coverages{LaunchCoverage::everywhere, LaunchCoverage::unitsOnly, LaunchCoverage::nowhere};

}  // namespace

std::vector<WatchedEntry> appleMusicFound(const LaunchMonitor& launches) {
    auto entries = launches.watchedEntries();
    std::ranges::sort(entries, [](const WatchedEntry& a, const WatchedEntry& b) {
        return std::tie(a.name, a.packaging, a.desktopID) < std::tie(b.name, b.packaging, b.desktopID);
    });
    return entries;
}

EnglishText packagingText(Packaging packaging) {
    switch (packaging) {
        // The monitor cannot tell a deb from an rpm, an AUR build or a hand-made install:
        // "deb" would be a guess.
        case Packaging::package: break;
        case Packaging::flatpak: return Kestrune::tr("Flatpak");
        case Packaging::snap: return Kestrune::tr("Snap");
        case Packaging::appImage: return Kestrune::tr("AppImage");
        case Packaging::webApp: return Kestrune::tr("Web app");
    }
    return Kestrune::tr("System package");
}

EnglishText caughtText(LaunchCoverage coverage) {
    switch (coverage) {
        case LaunchCoverage::everywhere: return Kestrune::tr("Caught whenever it starts");
        case LaunchCoverage::unitsOnly: return Kestrune::tr("Caught when the desktop starts it");
        case LaunchCoverage::nowhere: break;
    }
    return Kestrune::tr("Not caught");
}

std::string_view packagingWord(Packaging packaging) {
    switch (packaging) {
        case Packaging::package: break;
        case Packaging::flatpak: return "flatpak";
        case Packaging::snap: return "snap";
        case Packaging::appImage: return "appimage";
        case Packaging::webApp: return "webapp";
    }
    return "package";
}

std::string_view caughtWord(LaunchCoverage coverage) {
    switch (coverage) {
        case LaunchCoverage::everywhere: return "always";
        case LaunchCoverage::unitsOnly: return "desktop-launches";
        case LaunchCoverage::nowhere: break;
    }
    return "never";
}

std::optional<Packaging> packagingOfWord(std::string_view word) {
    for (const Packaging packaging : packagings)
        if (packagingWord(packaging) == word) return packaging;
    return std::nullopt;
}

std::optional<LaunchCoverage> caughtOfWord(std::string_view word) {
    for (const LaunchCoverage coverage : coverages)
        if (caughtWord(coverage) == word) return coverage;
    return std::nullopt;
}

}  // namespace kestrune
