#include "AppConstants.h"

#include "BuildConfig.h"

#include <algorithm>

namespace kestrune {

std::optional<EnglishText> launchCoverageNotice(LaunchCoverage coverage) {
    switch (coverage) {
        case LaunchCoverage::everywhere: return std::nullopt;
        case LaunchCoverage::unitsOnly: return unitLaunchesOnlyNotice;
        case LaunchCoverage::nowhere: return launchesNotWatchedNotice;
    }
    return std::nullopt;
}

std::optional<EnglishText> webAppNotice(const std::vector<WatchedEntry>& entries, bool canCloseWindows,
                                        bool canCloseWaylandWindows) {
    if (canCloseWindows && canCloseWaylandWindows) return std::nullopt;
    const bool webApp = std::ranges::any_of(entries, [](const WatchedEntry& entry) { return entry.packaging == Packaging::webApp; });
    if (!webApp) return std::nullopt;
    return canCloseWindows ? webAppXwaylandOnlyNotice : webAppNotClosableNotice;
}

std::string localized(const Bundle& bundle, EnglishText text) {
    if (auto translated = bundle.translation(text.english())) return std::move(*translated);
    return std::string(text.english());
}

std::string formatted(std::string_view format, std::string_view value) {
    std::string result(format);
    if (const auto at = result.find("%@"); at != std::string::npos) result.replace(at, 2, value);
    return result;
}

std::string formatted(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string result;
    result.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        const auto index = static_cast<std::size_t>(next - '1');
        if (format[i] == '%' && next >= '1' && next <= '9' && index < values.size()) {
            result += *(values.begin() + index);
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}

std::string appVersion(const Bundle& bundle) { return bundle.shortVersion().value_or("?"); }

std::string_view websiteURL() { return KESTRUNE_WEBSITE_URL; }

std::string hostOf(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (const auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    // A port follows the last colon, except inside an IPv6 address's brackets.
    const auto bracket = url.rfind(']');
    if (const auto colon = url.rfind(':'); colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket))
        url = url.substr(0, colon);
    return std::string(url);
}

std::string_view websiteHost() {
    static const std::string host = hostOf(websiteURL());
    return host;
}

std::string_view versionFeedURL() {
    static const std::string url = [] {
        std::string base(websiteURL());
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + "/version.json";
    }();
    return url;
}

}  // namespace kestrune
