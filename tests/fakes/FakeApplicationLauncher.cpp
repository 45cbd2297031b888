#include "FakeApplicationLauncher.h"

namespace kestrune::fakes {

void FakeApplicationLauncher::completeOpen() {
    if (pendingOpens.empty()) return;
    auto request = std::move(pendingOpens.front());
    pendingOpens.erase(pendingOpens.begin());
    if (onOpened) onOpened(request.desktopEntry);
    request.completion();
}

void FakeApplicationLauncher::openApplication(std::string_view desktopEntry, std::function<void()> completion) {
    openedApplications.emplace_back(desktopEntry);
    pendingOpens.push_back({std::string(desktopEntry), std::move(completion)});
}

void FakeApplicationLauncher::openURL(std::string_view url) { openedURLs.emplace_back(url); }

}  // namespace kestrune::fakes
