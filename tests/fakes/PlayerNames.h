#pragma once

#include "core/Player.h"

#include <string>
#include <vector>

namespace kestrune::fakes {

// The players' names in list order: what a reader checks a player list against.
inline std::vector<std::string> playerNames(const std::vector<Player>& players) {
    std::vector<std::string> names;
    for (const auto& player : players) names.push_back(player.name);
    return names;
}

}  // namespace kestrune::fakes
