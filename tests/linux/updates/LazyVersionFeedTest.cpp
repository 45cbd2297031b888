#include "FetchToEnd.h"
#include "LocalHttpServer.h"
#include "linux/updates/LazyVersionFeed.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace kestrune {
namespace {

TEST(LazyVersionFeedTest, LoadsTheModuleOnTheFirstCheckAndFetchesFromTheServer) {
    LocalHttpServer server;
    server.body = R"({"version":"2.0","url":"https://example.org/download"})";
    QTemporaryDir empty;
    // A candidate that does not exist is passed over for the next one.
    LazyVersionFeed feed(server.url(), {empty.filePath(QStringLiteral("nothing.so")), QStringLiteral(KESTRUNE_VERSION_FEED_MODULE_FILE)});
    EXPECT_EQ(server.requests, 0);
    for (int check = 1; check <= 2; ++check) {
        EXPECT_EQ(fetchToEnd(feed), (VersionInfo{"2.0", "https://example.org/download"})) << "check " << check;
        EXPECT_EQ(server.requests, check);
    }
}

TEST(LazyVersionFeedTest, AModuleThatCannotBeLoadedIsNoAnswerAndSaysWhy) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("kestrune-version-feed.so"));
    const QString notALibrary = dir.filePath(QStringLiteral("text.so"));
    std::ofstream(notALibrary.toStdString()) << "not a library\n";
    struct Case {
        const char* name;
        QStringList paths;
        std::string saying;
    };
    for (const auto& c : {
             Case{"missing", {missing}, "no " + missing.toStdString()},
             Case{"not a library", {notALibrary}, notALibrary.toStdString()},
             Case{"no candidates", {}, "cannot check for updates"},
         }) {
        LocalHttpServer server;
        server.body = R"({"version":"2.0","url":"https://example.org/download"})";
        LazyVersionFeed feed(server.url(), c.paths);
        testing::internal::CaptureStderr();
        EXPECT_EQ(fetchToEnd(feed), std::nullopt) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(said.starts_with("kestrune: cannot check for updates: ")) << c.name << ": " << said;
        EXPECT_NE(said.find(c.saying), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
        EXPECT_EQ(server.requests, 0) << c.name;
    }
}

}  // namespace
}  // namespace kestrune
