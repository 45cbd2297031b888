#include "Player.h"

#include <algorithm>

namespace kestrune {

bool Player::isAvailable(ApplicationCatalogue& applications) const {
    return !isApp() || applications.desktopEntry(kind.payload).has_value();
}

std::optional<Icon> Player::icon(ApplicationCatalogue& applications) const {
    if (!isApp()) return Icon{Icon::Source::symbol, "globe"};
    const auto entry = applications.desktopEntry(kind.payload);
    if (!entry) return std::nullopt;
    return applications.icon(*entry);
}

namespace Players {

const std::vector<Player>& all() {
    static const std::vector<Player> catalogue{
        {"com.spotify.client", "Spotify", Player::Kind::app("com.spotify.client"), true},
        {"com.tidal.desktop", "TIDAL", Player::Kind::app("com.tidal.desktop"), false},
        {"com.deezer.deezer-desktop", "Deezer", Player::Kind::app("com.deezer.deezer-desktop"), false},
        {"com.amazon.music", "Amazon Music", Player::Kind::app("com.amazon.music"), false},
        {"com.qobuz.desktop", "Qobuz", Player::Kind::app("com.qobuz.desktop"), false},
        {"web.youtube-music", "YouTube Music (web)", Player::Kind::web("https://music.youtube.com/"), false},
    };
    return catalogue;
}

static std::vector<Player> filtered(ApplicationCatalogue& applications, bool wantAvailable) {
    std::vector<Player> result;
    std::ranges::copy_if(all(), std::back_inserter(result),
                         [&](const Player& player) { return player.isAvailable(applications) == wantAvailable; });
    return result;
}

std::vector<Player> available(ApplicationCatalogue& applications) { return filtered(applications, true); }

std::vector<Player> unavailable(ApplicationCatalogue& applications) { return filtered(applications, false); }

const std::string& spotifyDownloadURL() {
    static const std::string url = "https://www.spotify.com/download/linux/";
    return url;
}

bool isSpotifyInstalled(ApplicationCatalogue& applications) {
    const auto& players = all();
    const auto spotify = std::ranges::find(players, spotifyID, &Player::id);
    return spotify != players.end() && spotify->isAvailable(applications);
}

}  // namespace Players
}  // namespace kestrune

namespace {
// Boost's mix: order matters, so equal fields in other positions hash differently.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
}  // namespace

std::size_t std::hash<kestrune::Player::Kind>::operator()(const kestrune::Player::Kind& kind) const noexcept {
    std::size_t seed = 0;
    combine(seed, static_cast<std::size_t>(kind.which));
    combine(seed, std::hash<std::string>{}(kind.payload));
    return seed;
}

std::size_t std::hash<kestrune::Player>::operator()(const kestrune::Player& player) const noexcept {
    std::size_t seed = 0;
    combine(seed, std::hash<std::string>{}(player.id));
    combine(seed, std::hash<std::string>{}(player.name));
    combine(seed, std::hash<kestrune::Player::Kind>{}(player.kind));
    combine(seed, std::hash<bool>{}(player.supportsAutoPlay));
    return seed;
}
