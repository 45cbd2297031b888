#include "HttpVersionFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

namespace kestrune {

namespace {

// The network thread fills the reply's buffer only up to this, so the body is held by us,
// counted as it comes, and never by Qt beyond one buffer.
constexpr qint64 readBuffer = 64 * 1024;

// Whether the text between "//" and the path holds an "@": QUrl drops an empty user part,
// but the text we hand on is opened as it stands.
bool namesAUser(const QString& url, const QUrl& parsed) {
    if (!parsed.userInfo().isEmpty()) return true;
    const auto start = url.indexOf(QLatin1String("//"));
    if (start < 0) return false;
    for (auto i = start + 2; i < url.size(); ++i) {
        const QChar c = url[i];
        if (c == u'/' || c == u'?' || c == u'#') break;
        if (c == u'@') return true;
    }
    return false;
}

}  // namespace

HttpVersionFeed::HttpVersionFeed(QUrl url, std::chrono::milliseconds transferTimeout, std::chrono::milliseconds deadline)
    : url_(std::move(url)), timeout_(transferTimeout), deadline_(deadline) {}

QNetworkRequest HttpVersionFeed::request(const QUrl& url, std::chrono::milliseconds transferTimeout) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
    return request;
}

QNetworkAccessManager& HttpVersionFeed::network() {
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

void HttpVersionFeed::setCache(QAbstractNetworkCache* cache) { network().setCache(cache); }

void HttpVersionFeed::fetch(std::function<void(std::optional<VersionInfo>)> done) {
    QNetworkReply* reply = network().get(request(url_, timeout_));
    reply->setReadBufferSize(readBuffer);

    struct Transfer {
        QByteArray body;
        bool givenUp = false;
    };
    auto transfer = std::make_shared<Transfer>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] {
        if (transfer->givenUp) return;
        transfer->body += reply->read(maximumBody + 1 - transfer->body.size());
        if (transfer->body.size() > maximumBody) {
            transfer->givenUp = true;
            transfer->body.clear();
            reply->abort();
        }
    });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, transfer] {
        transfer->givenUp = true;
        reply->abort();
    });
    deadline->start(deadline_);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, done = std::move(done)] {
        reply->deleteLater();
        if (!transfer->givenUp && reply->isOpen()) transfer->body += reply->read(maximumBody + 1 - transfer->body.size());
        // The status code does not matter: an error page that holds a valid feed is an answer.
        const bool whole = !transfer->givenUp && transfer->body.size() <= maximumBody && reply->bytesAvailable() == 0;
        done(whole && !transfer->body.isEmpty() ? decode(transfer->body) : std::nullopt);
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
    const QByteArray versionText = version.toString().toUtf8();
    const QString urlText = url.toString();
    const QByteArray urlBytes = urlText.toUtf8();
    if (versionText.size() > maximumVersion || urlBytes.size() > maximumURL) return std::nullopt;
    const QUrl parsed(urlText, QUrl::StrictMode);
    if (urlText.isEmpty() || !parsed.isValid() || namesAUser(urlText, parsed)) return std::nullopt;
    return VersionInfo{versionText.toStdString(), urlBytes.toStdString()};
}

}  // namespace kestrune
