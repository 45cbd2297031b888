// The module loaded by LazyVersionFeed on the first update check: the only part of
// Kestrune that links Qt Network.
#include "linux/updates/HttpVersionFeed.h"
#include "VersionFeedModule.h"

#include <new>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) kestrune::VersionFeed* kestrune_make_version_feed_v1(const char* url) {
    try {
        return new kestrune::HttpVersionFeed(QUrl(QString::fromUtf8(url)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

static_assert(std::is_same_v<decltype(&kestrune_make_version_feed_v1), kestrune::VersionFeedFactory>);
