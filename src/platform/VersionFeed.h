#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// The version feed's document: the newest published version and where to get it.
struct VersionInfo {
    std::string version;
    std::string url;

    friend bool operator==(const VersionInfo&, const VersionInfo&) = default;
};

// Fetches the version feed from the network, never from a cache. `done` gets the
// decoded document, or none for any failure (no network, timeout, a body that is not
// the feed), exactly once and on any thread.
class VersionFeed {
public:
    virtual ~VersionFeed() = default;
    virtual void fetch(std::function<void(std::optional<VersionInfo>)> done) = 0;
};

}  // namespace kestrune
