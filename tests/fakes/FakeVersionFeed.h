#pragma once

#include "platform/VersionFeed.h"

#include <functional>
#include <optional>
#include <vector>

namespace kestrune::fakes {

// Holds every fetch until the test answers it.
class FakeVersionFeed final : public VersionFeed {
public:
    std::vector<std::function<void(std::optional<VersionInfo>)>> pending;

    void fetch(std::function<void(std::optional<VersionInfo>)> done) override { pending.push_back(std::move(done)); }

    void answer(std::optional<VersionInfo> info) {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(std::move(info));
    }
};

}  // namespace kestrune::fakes
