#include "UpdateCheck.h"

#include "AppConstants.h"
#include "Version.h"

#include <algorithm>
#include <cctype>

namespace kestrune {

UpdateDecision decideUpdate(const std::optional<VersionInfo>& answer, const Bundle& bundle) {
    const std::string running = appVersion(bundle);
    if (!answer || !isWebURL(answer->url)) {
        return {{localized(bundle, Kestrune::tr("Couldn't check for updates")),
                 localized(bundle, Kestrune::tr("Check your internet connection and try again.")),
                 {localized(bundle, Kestrune::tr("OK"))}},
                std::nullopt};
    }
    if (isVersion(answer->version, running)) {
        return {{formatted(localized(bundle, Kestrune::tr("Kestrune %@ is available")), answer->version),
                 formatted(localized(bundle, Kestrune::tr("You have version %@.")), running),
                 {localized(bundle, Kestrune::tr("Download")), localized(bundle, Kestrune::tr("Later"))}},
                answer->url};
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
    return !authority.empty() && authority.front() != ':' && authority.find('@') == std::string_view::npos;
}

void UpdateCheck::checkForUpdates() {
    // The feed may answer on any thread; only the copied answer crosses to the main queue.
    feed_.fetch([this](std::optional<VersionInfo> answer) {
        queue_.async([this, answer = std::move(answer)] { present(answer); });
    });
}

void UpdateCheck::present(const std::optional<VersionInfo>& answer) {
    waiting_.push_back(answer);
    showNext();
}

void UpdateCheck::showNext() {
    if (alertOpen_ || waiting_.empty()) return;
    const auto decision = decideUpdate(waiting_.front(), bundle_);
    waiting_.pop_front();
    alertOpen_ = true;
    alerts_.activateApplication();
    std::weak_ptr<UpdateCheck*> weak = self_;
    alerts_.show(decision.alert, [weak, downloadURL = decision.downloadURL](std::size_t button) {
        auto self = weak.lock();
        if (!self) return;
        UpdateCheck& check = **self;
        check.alertOpen_ = false;
        if (button == 0 && downloadURL) check.launcher_.openURL(*downloadURL);
        // The next alert once this one is gone, rather than from inside its completion.
        if (!check.waiting_.empty()) check.queue_.async([weak] {
                if (auto alive = weak.lock()) (**alive).showNext();
            });
    });
}

}  // namespace kestrune
