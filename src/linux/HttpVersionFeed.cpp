#include "HttpVersionFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kestrune {

namespace {
// The feed is a few dozen bytes; a server sending more than this is not sending the feed.
constexpr qint64 maximumBody = 1 << 20;
}  // namespace

HttpVersionFeed::HttpVersionFeed(QUrl url, std::chrono::milliseconds transferTimeout)
    : url_(std::move(url)), timeout_(transferTimeout) {}

void HttpVersionFeed::fetch(std::function<void(std::optional<VersionInfo>)> done) {
    QNetworkRequest request(url_);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(static_cast<int>(timeout_.count()));

    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = network_->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumBody) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        // The status code does not matter: an error page that holds a valid feed is an answer.
        const QByteArray body = reply->bytesAvailable() <= maximumBody ? reply->readAll() : QByteArray();
        done(body.isEmpty() ? std::nullopt : decode(body));
    });
}

std::optional<VersionInfo> HttpVersionFeed::decode(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue url = object.value(QLatin1String("url"));
    if (!version.isString() || !url.isString()) return std::nullopt;
    const QString urlText = url.toString();
    if (urlText.isEmpty() || !QUrl(urlText, QUrl::StrictMode).isValid()) return std::nullopt;
    return VersionInfo{version.toString().toStdString(), urlText.toStdString()};
}

}  // namespace kestrune
