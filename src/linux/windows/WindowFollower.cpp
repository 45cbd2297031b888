#include "linux/windows/WindowFollower.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return !a.empty() && a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool namedIn(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& each) { return sameName(each, name); });
}

}  // namespace

WindowFollower::WindowFollower(Identities identities, MakeWatch makeWatch)
    : identities_(std::move(identities)), makeWatch_(std::move(makeWatch)) {}

std::optional<WindowIdentity> WindowFollower::identityOf(const std::vector<WindowIdentity>& identities,
                                                         const SeenWindow& window) {
    for (const auto& identity : identities) {
        if (namedIn(identity.x11Classes, window.x11Instance) || namedIn(identity.x11Classes, window.x11Class) ||
            namedIn(identity.waylandAppIds, window.waylandAppId))
            return identity;
    }
    return std::nullopt;
}

void WindowFollower::startFollowing(bool includingOpen) {
    if (following_) return;
    following_ = true;
    known_ = identities_();
    rewatch(includingOpen);
}

void WindowFollower::stopFollowing() {
    following_ = false;
    watch_.reset();
}

void WindowFollower::identitiesChanged() {
    if (!following_) return;
    auto now = identities_();
    if (now == known_) return;
    known_ = std::move(now);
    // A web app just installed whose windows are open already is left, as one running when
    // redirection is turned on.
    rewatch(false);
}

void WindowFollower::rewatch(bool includingOpen) {
    watch_.reset();
    if (known_.empty() || !makeWatch_) return;
    std::vector<std::string> names;
    for (const auto& identity : known_) {
        names.insert(names.end(), identity.x11Classes.begin(), identity.x11Classes.end());
        names.insert(names.end(), identity.waylandAppIds.begin(), identity.waylandAppIds.end());
    }
    watch_ = makeWatch_(names, includingOpen, [this](const SeenWindow& window) {
        if (const auto identity = identityOf(known_, window); identity && handler_) handler_(*identity);
    });
}

}  // namespace kestrune
