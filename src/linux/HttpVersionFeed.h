#pragma once

#include "platform/VersionFeed.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>

#include <chrono>
#include <memory>

namespace kestrune {

// GET of the version feed over QtNetwork: always from the network, never a cache, and
// given up when no data arrives for `transferTimeout`.
class HttpVersionFeed final : public VersionFeed {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    explicit HttpVersionFeed(QUrl url, std::chrono::milliseconds transferTimeout = defaultTimeout);

    void fetch(std::function<void(std::optional<VersionInfo>)> done) override;

    // Strict: a JSON object whose "version" is a string and whose "url" is a string that
    // parses as a URL; other members are ignored. Anything else is no answer.
    static std::optional<VersionInfo> decode(const QByteArray& body);

private:
    QUrl url_;
    std::chrono::milliseconds timeout_;
    // Made on the first check: most runs never check, and it costs memory.
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace kestrune
