#include "LazyVersionFeed.h"

#include "BuildConfig.h"
#include "linux/updates/VersionFeedModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

namespace kestrune {

LazyVersionFeed::LazyVersionFeed(QUrl url, QStringList modulePaths)
    : url_(std::move(url)), modulePaths_(std::move(modulePaths)) {}

// The module itself is never unloaded: Qt Network keeps global state that must outlive the feed.
LazyVersionFeed::~LazyVersionFeed() = default;

QStringList LazyVersionFeed::modulePaths(const QString& applicationDir) {
    const QString name = QStringLiteral(KESTRUNE_VERSION_FEED_MODULE);
    const QDir dir(applicationDir);
    return {dir.filePath(name), QDir::cleanPath(dir.filePath(QStringLiteral(KESTRUNE_MODULE_DIR "/") + name))};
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

    QString path;
    for (const QString& candidate : modulePaths_) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "kestrune: cannot check for updates: no %s\n",
                     qPrintable(modulePaths_.join(QStringLiteral(" or "))));
        return nullptr;
    }
    // Resolved at once, so that a module built against other libraries fails here and not in
    // the middle of a check. QLibrary never unloads it on its own.
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!module.load()) {
        std::fprintf(stderr, "kestrune: cannot check for updates: %s\n", qPrintable(module.errorString()));
        return nullptr;
    }
    const auto factory = reinterpret_cast<VersionFeedFactory>(module.resolve(versionFeedFactoryName));
    if (!factory) {
        std::fprintf(stderr, "kestrune: cannot check for updates: %s has no %s\n", qPrintable(path), versionFeedFactoryName);
        return nullptr;
    }
    feed_.reset(factory(url_.toString(QUrl::FullyEncoded).toUtf8().constData()));
    if (!feed_) std::fprintf(stderr, "kestrune: cannot check for updates: %s made no feed\n", qPrintable(path));
    return feed_.get();
}

}  // namespace kestrune
