#include "LazyVersionFeed.h"

#include "BuildConfig.h"
#include "linux/common/ModuleEntry.h"
#include "linux/updates/VersionFeedModule.h"

#include <cstdio>

namespace kestrune {

LazyVersionFeed::LazyVersionFeed(QUrl url, QStringList modulePaths)
    : url_(std::move(url)), modulePaths_(std::move(modulePaths)) {}

// The module itself is never unloaded: Qt Network keeps global state that must outlive the feed.
LazyVersionFeed::~LazyVersionFeed() = default;

QStringList LazyVersionFeed::modulePaths(const QString& applicationDir) {
    return kestrune::modulePaths(applicationDir, QStringLiteral(KESTRUNE_VERSION_FEED_MODULE));
}

void LazyVersionFeed::fetch(std::function<void(std::optional<VersionInfo>)> done) {
    if (VersionFeed* real = feed()) {
        real->fetch(std::move(done));
    } else {
        done(std::nullopt);
    }
}

VersionFeed* LazyVersionFeed::feed() {
    if (feed_) return feed_.get();
    const auto factory = reinterpret_cast<VersionFeedFactory>(
        loadModuleEntry(modulePaths_, versionFeedFactoryName, "cannot check for updates"));
    if (!factory) return nullptr;
    feed_.reset(factory(url_.toString(QUrl::FullyEncoded).toUtf8().constData()));
    if (!feed_) std::fprintf(stderr, "kestrune: cannot check for updates: the module made no feed\n");
    return feed_.get();
}

}  // namespace kestrune
