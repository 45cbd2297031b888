#include "FakeApplicationCatalogue.h"

namespace kestrune::fakes {

void FakeApplicationCatalogue::install(const std::string& bundleID, std::optional<Icon> icon) {
    installed_[bundleID] = std::move(icon);
    notifyChanged();
}

void FakeApplicationCatalogue::uninstall(const std::string& bundleID) {
    installed_.erase(bundleID);
    notifyChanged();
}

std::optional<std::string> FakeApplicationCatalogue::bundleIDFor(std::string_view desktopEntry) const {
    for (const auto& [id, icon] : installed_) {
        if (entryFor(id) == desktopEntry) return id;
    }
    return std::nullopt;
}

std::optional<std::string> FakeApplicationCatalogue::desktopEntry(std::string_view bundleID) {
    ++lookups;
    if (onLookup) onLookup(bundleID);
    if (installed_.find(bundleID) == installed_.end()) return std::nullopt;
    return entryFor(std::string(bundleID));
}

std::optional<Icon> FakeApplicationCatalogue::icon(std::string_view desktopEntry) {
    const auto id = bundleIDFor(desktopEntry);
    return id ? installed_.find(*id)->second : std::nullopt;
}

}  // namespace kestrune::fakes
