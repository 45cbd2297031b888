#include "FakePlatform.h"
#include "FetchToEnd.h"
#include "LocalHttpServer.h"
#include "core/UpdateCheck.h"
#include "linux/updates/HttpVersionFeed.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkDiskCache>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// Runs one fetch against `url` to its end and returns what it delivered.
std::optional<VersionInfo> fetch(const QUrl& url, std::chrono::milliseconds timeout = HttpVersionFeed::defaultTimeout) {
    HttpVersionFeed feed(url, timeout);
    return fetchToEnd(feed);
}

struct ServerCase {
    const char* name;
    int status;
    QByteArray body;
    std::optional<VersionInfo> expected;
};

QByteArray feedBody(const std::string& version, const std::string& url) {
    return QByteArray::fromStdString(R"({"version":")" + version + R"(","url":")" + url + R"("})");
}

TEST(HttpVersionFeedTest, AnswersDependOnTheBodyOnly) {
    const VersionInfo feed{"2.0", "https://example.org/download"};
    const std::string longVersion(HttpVersionFeed::maximumVersion, '9');
    const std::string longURL = "https://example.org/" + std::string(HttpVersionFeed::maximumURL - 20, 'a');
    for (const auto& c : {
             ServerCase{"version at the bound", 200, feedBody(longVersion, "https://example.org"),
                        VersionInfo{longVersion, "https://example.org"}},
             ServerCase{"version past the bound", 200, feedBody(longVersion + "9", "https://example.org"), std::nullopt},
             ServerCase{"url at the bound", 200, feedBody("2.0", longURL), VersionInfo{"2.0", longURL}},
             ServerCase{"url past the bound", 200, feedBody("2.0", longURL + "a"), std::nullopt},
             ServerCase{"url naming a user", 200, feedBody("2.0", "https://example.org@127.0.0.1/get"), std::nullopt},
             ServerCase{"url with an empty user", 200, feedBody("2.0", "https://@127.0.0.1/get"), std::nullopt},
             ServerCase{"@ in the path only", 200, feedBody("2.0", "https://example.org/@me"),
                        VersionInfo{"2.0", "https://example.org/@me"}},
             ServerCase{"ok", 200, R"({"version":"2.0","url":"https://example.org/download"})", feed},
             ServerCase{"server error with a valid body", 500, R"({"version":"2.0","url":"https://example.org/download"})", feed},
             ServerCase{"extra member", 200, R"({"notes":[1,2],"url":"https://example.org/download","version":"2.0"})", feed},
             ServerCase{"empty version", 200, R"({"version":"","url":"https://example.org/download"})",
                        VersionInfo{"", "https://example.org/download"}},
             ServerCase{"not found page", 404, "<html><body>Not Found</body></html>", std::nullopt},
             ServerCase{"number for version", 200, R"({"version":2.0,"url":"https://example.org/download"})", std::nullopt},
             ServerCase{"missing url", 200, R"({"version":"2.0"})", std::nullopt},
             ServerCase{"url not a string", 200, R"({"version":"2.0","url":null})", std::nullopt},
             ServerCase{"url not a URL", 200, R"({"version":"2.0","url":"http://exa mple.org/%zz"})", std::nullopt},
             ServerCase{"wrong case", 200, R"({"Version":"2.0","url":"https://example.org/download"})", std::nullopt},
             ServerCase{"array", 200, R"([{"version":"2.0","url":"https://example.org/download"}])", std::nullopt},
             ServerCase{"empty body", 200, "", std::nullopt},
         }) {
        LocalHttpServer server;
        server.status = c.status;
        server.body = c.body;
        EXPECT_EQ(fetch(server.url()), c.expected) << c.name;
        EXPECT_EQ(server.requests, 1) << c.name;
    }
}

TEST(HttpVersionFeedTest, EveryCheckGoesToTheServer) {
    LocalHttpServer server;
    server.body = R"({"version":"1.0","url":"https://example.org"})";
    HttpVersionFeed feed(server.url());
    int answers = 0;
    for (int i = 0; i < 2; ++i) feed.fetch([&](std::optional<VersionInfo> info) { answers += info ? 1 : 0; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers == 2; }, 10000));
    EXPECT_EQ(server.requests, 2);
    EXPECT_TRUE(server.lastRequest.startsWith("GET /version.json HTTP/1.1\r\n"));
}

TEST(HttpVersionFeedTest, NothingListeningIsNoAnswer) {
    QUrl url;
    {
        LocalHttpServer gone;
        url = gone.url();
    }
    EXPECT_EQ(fetch(url), std::nullopt);
}

// "Check for Updates…" gives up after 15 seconds without data, always asks the server and
// stores nothing.
TEST(HttpVersionFeedTest, TheRequestWaits15SecondsAndBypassesTheCache) {
    EXPECT_EQ(HttpVersionFeed::defaultTimeout, 15s);
    const QNetworkRequest request = HttpVersionFeed::request(QUrl("https://example.org/version.json"),
                                                             HttpVersionFeed::defaultTimeout);
    const struct {
        const char* what;
        QVariant actual;
        QVariant expected;
    } cases[] = {
        {"transfer timeout (ms)", request.transferTimeout(), 15000},
        {"cache load", request.attribute(QNetworkRequest::CacheLoadControlAttribute),
         int(QNetworkRequest::AlwaysNetwork)},
        {"cache save", request.attribute(QNetworkRequest::CacheSaveControlAttribute), false},
    };
    for (const auto& [what, actual, expected] : cases)
        EXPECT_EQ(actual.toString().toStdString(), expected.toString().toStdString()) << what;
}

TEST(HttpVersionFeedTest, AStalledServerTimesOut) {
    LocalHttpServer server;
    server.stall = true;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(fetch(server.url(), 300ms), std::nullopt);
    EXPECT_EQ(server.requests, 1);
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(HttpVersionFeedTest, AFreshAnswerInTheCacheIsNeitherUsedNorReplaced) {
    LocalHttpServer server;
    server.body = R"({"version":"2.0","url":"https://example.org/new"})";
    const QByteArray stored = R"({"version":"1.0","url":"https://example.org/old"})";
    QTemporaryDir folder;
    auto* cache = new QNetworkDiskCache;
    cache->setCacheDirectory(folder.path());
    QNetworkCacheMetaData entry;
    entry.setUrl(server.url());
    entry.setLastModified(QDateTime::currentDateTimeUtc().addDays(-1));
    entry.setExpirationDate(QDateTime::currentDateTimeUtc().addYears(1));
    entry.setRawHeaders({{"Content-Type", "application/json"}, {"Cache-Control", "max-age=31536000"}});
    entry.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, 200}});
    QIODevice* body = cache->prepare(entry);
    ASSERT_NE(body, nullptr);
    body->write(stored);
    cache->insert(body);

    HttpVersionFeed feed(server.url());
    feed.setCache(cache);
    EXPECT_EQ(fetchToEnd(feed), (VersionInfo{"2.0", "https://example.org/new"}));
    EXPECT_EQ(server.requests, 1);
    const std::unique_ptr<QIODevice> kept(cache->data(server.url()));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->readAll().toStdString(), stored.toStdString()) << "the server's answer is not stored";
}

TEST(HttpVersionFeedTest, AnEndlessBodyIsCutOffAtTheCap) {
    LocalHttpServer server;
    server.endless = true;
    EXPECT_EQ(fetch(server.url()), std::nullopt);
    // What the kernel's socket buffers hold on top of the cap; without the cut, the server
    // would go on sending for as long as the test runs.
    EXPECT_LT(server.sent, 32 << 20);
    const qint64 sentWhenDone = server.sent;
    QTest::qWait(200);
    EXPECT_LE(server.sent, sentWhenDone + (1 << 20)) << "the connection is closed";
}

TEST(HttpVersionFeedTest, AServerThatDripsIsGivenUpAtTheDeadline) {
    LocalHttpServer server;
    server.body = R"({"version":"2.0","url":"https://example.org/download"})";
    server.drip = 100;  // never idle long enough for the transfer timeout
    QElapsedTimer timer;
    timer.start();
    HttpVersionFeed feed(server.url(), HttpVersionFeed::defaultTimeout, 500ms);
    EXPECT_EQ(fetchToEnd(feed), std::nullopt);
    EXPECT_LT(timer.elapsed(), 4000) << "the whole body would take about 5 s";
}

// The whole check: the real feed, the decision and the alerts it leads to.
TEST(HttpVersionFeedTest, CheckForUpdatesAgainstTheServer) {
    struct Case {
        int status;
        QByteArray body;
        std::string message;
        std::vector<std::string> opened;
    };
    for (const auto& c : {
             Case{200, R"({"version":"9.0","url":"https://example.org/get"})", "Kestrune 9.0 is available", {"https://example.org/get"}},
             Case{200, R"({"version":"9.0","url":"file:///etc/passwd"})", "Couldn't check for updates", {}},
             Case{200, R"({"version":"9.0","url":"https://example.org@127.0.0.1/get"})", "Couldn't check for updates", {}},
             Case{200, R"({"version":"0.5","url":"https://example.org/get"})", "Kestrune is up to date", {}},
             Case{404, "<html></html>", "Couldn't check for updates", {}},
         }) {
        LocalHttpServer server;
        server.status = c.status;
        server.body = c.body;
        fakes::FakePlatform fake;
        HttpVersionFeed feed(server.url());
        UpdateCheck check(feed, fake.scheduler, fake.alerts, fake.launcher, fake.bundle);
        check.checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.scheduler.pending() > 0; }, 10000));
        fake.scheduler.runDue();
        ASSERT_EQ(fake.alerts.shown.size(), 1u);
        EXPECT_EQ(fake.alerts.shown[0].messageText, c.message);
        fake.alerts.answer(0);  // "Download" where there is one
        EXPECT_EQ(fake.launcher.openedURLs, c.opened);
    }
}

}  // namespace
}  // namespace kestrune
