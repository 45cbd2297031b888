#pragma once

#include "platform/Icon.h"
#include "platform/ApplicationCatalogue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One player of the catalogue: an application opened by its identifier, or a web page.
struct Player {
    struct Kind {
        enum class Case : int { app = 0, web = 1 };
        Case which = Case::app;
        std::string payload;  // the bundle identifier of an app, the URL of a web page

        static Kind app(std::string bundleID) { return {Case::app, std::move(bundleID)}; }
        static Kind web(std::string url) { return {Case::web, std::move(url)}; }

        friend bool operator==(const Kind&, const Kind&) = default;
    };

    std::string id;
    std::string name;
    Kind kind;
    bool supportsAutoPlay = false;

    friend bool operator==(const Player&, const Player&) = default;

    bool isApp() const { return kind.which == Kind::Case::app; }
    // Asked of the catalogue at every call: installing a player shows at once.
    bool isAvailable(ApplicationCatalogue& applications) const;
    std::optional<Icon> icon(ApplicationCatalogue& applications) const;
};

namespace Players {

inline constexpr std::string_view spotifyID = "com.spotify.client";

const std::vector<Player>& all();
std::vector<Player> available(ApplicationCatalogue& applications);
std::vector<Player> unavailable(ApplicationCatalogue& applications);
const std::string& spotifyDownloadURL();
bool isSpotifyInstalled(ApplicationCatalogue& applications);

}  // namespace Players

}  // namespace kestrune

template <>
struct std::hash<kestrune::Player::Kind> {
    std::size_t operator()(const kestrune::Player::Kind& kind) const noexcept;
};

template <>
struct std::hash<kestrune::Player> {
    std::size_t operator()(const kestrune::Player& player) const noexcept;
};
