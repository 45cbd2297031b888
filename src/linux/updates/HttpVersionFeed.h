#pragma once

#include "platform/VersionFeed.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <memory>

namespace kestrune {

// GET of the version feed over QtNetwork: always from the network, never a cache. Given up
// when no data arrives for `transferTimeout`, when the whole check takes longer than
// `deadline` (a server can drip one byte at a time), or as soon as the body passes
// maximumBody bytes.
class HttpVersionFeed final : public VersionFeed {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{15000};
    static constexpr std::chrono::milliseconds defaultDeadline{60000};
    // The feed is a few dozen bytes; a server sending more than this is not sending the feed.
    static constexpr qint64 maximumBody = 1 << 20;
    // Longer texts are not a version or a download address, and laying them out in an alert
    // would stall the interface.
    static constexpr qsizetype maximumVersion = 256;
    static constexpr qsizetype maximumURL = 2048;

    explicit HttpVersionFeed(QUrl url, std::chrono::milliseconds transferTimeout = defaultTimeout,
                             std::chrono::milliseconds deadline = defaultDeadline);

    void fetch(std::function<void(std::optional<VersionInfo>)> done) override;

    // Hands the network manager `cache`, which it then owns. Kestrune sets none; a test sets
    // one that holds a stored answer, to show that the request never uses or replaces it.
    void setCache(QAbstractNetworkCache* cache);

    // The GET for `url`: always from the network, stored in no cache, given up when idle for
    // `transferTimeout`.
    static QNetworkRequest request(const QUrl& url, std::chrono::milliseconds transferTimeout);

    // Strict: a JSON object whose "version" is a string of at most maximumVersion bytes and
    // whose "url" is a string of at most maximumURL bytes that parses as a URL; other members
    // are ignored. Anything else is no answer, and so is a URL naming a user before its host
    // (https://example.org@elsewhere/), which disguises where it leads.
    static std::optional<VersionInfo> decode(const QByteArray& body);

private:
    QNetworkAccessManager& network();

    QUrl url_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds deadline_;
    // Made on the first check: most runs never check, and it costs memory.
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace kestrune
