#include "LazyVersionFeed.h"

#include "BuildConfig.h"
#include "VersionFeedModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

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
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "kestrune: cannot check for updates: %s\n", dlerror());
        return nullptr;
    }
    const auto factory = reinterpret_cast<VersionFeedFactory>(dlsym(module, versionFeedFactoryName));
    if (!factory) {
        std::fprintf(stderr, "kestrune: cannot check for updates: %s has no %s\n", qPrintable(path), versionFeedFactoryName);
        return nullptr;
    }
    feed_.reset(factory(url_.toString(QUrl::FullyEncoded).toUtf8().constData()));
    if (!feed_) std::fprintf(stderr, "kestrune: cannot check for updates: %s made no feed\n", qPrintable(path));
    return feed_.get();
}

}  // namespace kestrune
