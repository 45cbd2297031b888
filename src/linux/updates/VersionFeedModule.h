#pragma once

#include "platform/VersionFeed.h"

namespace kestrune {

// The version-feed module's one entry point: makes the HTTP feed for `url` (UTF-8), or
// returns null. The name carries a version so that a module left over from another build
// with another signature is refused instead of called.
inline constexpr const char* versionFeedFactoryName = "kestrune_make_version_feed_v1";
using VersionFeedFactory = VersionFeed* (*)(const char* url);

}  // namespace kestrune
