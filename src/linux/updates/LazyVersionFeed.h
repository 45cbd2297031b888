#pragma once

#include "platform/VersionFeed.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace kestrune {

// The version feed from a module loaded on the first check: Qt Network and what it pulls in
// (Kerberos, proxy libraries) cost about a megabyte of resident memory, and most runs never
// check. The module is the first of `modulePaths` that exists. While it cannot be loaded,
// every check is no answer and says why on stderr; the next check tries again.
class LazyVersionFeed final : public VersionFeed {
public:
    LazyVersionFeed(QUrl url, QStringList modulePaths);
    ~LazyVersionFeed() override;

    // Beside the executable (a build tree), then the module folder of the installation the
    // executable belongs to, found relative to its folder so that any install prefix works.
    static QStringList modulePaths(const QString& applicationDir);

    void fetch(std::function<void(std::optional<VersionInfo>)> done) override;

private:
    // The feed, or null after printing why there is none.
    VersionFeed* feed();

    QUrl url_;
    QStringList modulePaths_;
    std::unique_ptr<VersionFeed> feed_;
};

}  // namespace kestrune
