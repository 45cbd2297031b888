#include "UpdateCheck.h"

#include "AppConstants.h"
#include "Version.h"

#include <algorithm>
#include <cctype>

namespace kestrune {

UpdateDecision decideUpdate(const std::optional<VersionInfo>& answer, const Bundle& bundle) {
    const std::string running = appVersion(bundle);
    if (!answer) {
        return {{localized(bundle, Kestrune::tr("Couldn't check for updates")),
                 localized(bundle, Kestrune::tr("Check your internet connection and try again.")),
                 {localized(bundle, Kestrune::tr("OK"))}},
                std::nullopt};
    }
    if (isVersion(answer->version, running)) {
        UpdateDecision decision{
            {formatted(localized(bundle, Kestrune::tr("Kestrune %@ is available")), answer->version),
             formatted(localized(bundle, Kestrune::tr("You have version %@.")), running),
             {localized(bundle, Kestrune::tr("Download")), localized(bundle, Kestrune::tr("Later"))}},
            std::nullopt};
        if (isWebURL(answer->url)) decision.downloadURL = answer->url;
        return decision;
    }
    return {{localized(bundle, Kestrune::tr("Kestrune is up to date")),
             formatted(localized(bundle, Kestrune::tr("You have the latest version, %@.")), running),
             {localized(bundle, Kestrune::tr("OK"))}},
            std::nullopt};
}

bool isWebURL(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    const auto rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return false;
    const auto authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    const auto host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
    return !host.empty() && host.front() != ':';
}

void UpdateCheck::checkForUpdates() {
    // The feed may answer on any thread; only the copied answer crosses to the main queue.
    feed_.fetch([this](std::optional<VersionInfo> answer) {
        queue_.async([this, answer = std::move(answer)] { present(answer); });
    });
}

void UpdateCheck::present(const std::optional<VersionInfo>& answer) {
    if (alertOpen_) return;
    const auto decision = decideUpdate(answer, bundle_);
    alertOpen_ = true;
    alerts_.activateApplication();
    std::weak_ptr<UpdateCheck*> weak = self_;
    alerts_.show(decision.alert, [weak, downloadURL = decision.downloadURL](std::size_t button) {
        auto self = weak.lock();
        if (!self) return;
        (*self)->alertOpen_ = false;
        if (button == 0 && downloadURL) (*self)->launcher_.openURL(*downloadURL);
    });
}

}  // namespace kestrune
