#include "FakePlatform.h"
#include "FakeVersionFeed.h"
#include "core/AboutPanel.h"
#include "core/AppConstants.h"
#include "core/UpdateCheck.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

class UpdateCheckTest : public testing::Test {
protected:
    fakes::FakePlatform fake;
    fakes::FakeVersionFeed feed;
    UpdateCheck check{feed, fake.scheduler, fake.alerts, fake.launcher, fake.bundle};

    void SetUp() override { fake.bundle.version = "1.9.9"; }

    // Runs a check to its end with the feed's answer and the user's button.
    void run(std::optional<VersionInfo> answer, int button = 0) {
        check.checkForUpdates();
        ASSERT_EQ(feed.pending.size(), 1u);
        feed.answer(std::move(answer));
        EXPECT_TRUE(fake.alerts.shown.empty()) << "the alert waits for the main queue";
        fake.scheduler.runDue();
        ASSERT_EQ(fake.alerts.shown.size(), 1u);
        EXPECT_EQ(fake.alerts.activations, 1);
        EXPECT_TRUE(fake.launcher.openedURLs.empty()) << "nothing opens before the user answers";
        fake.alerts.answer(button);
    }
};

TEST_F(UpdateCheckTest, NewerVersionOffersItsDownloadPage) {
    run(VersionInfo{"2.0", "https://example.org/get"});
    EXPECT_EQ(fake.alerts.shown[0], (Alert{"Kestrune 2.0 is available", "You have version 1.9.9.", {"Download", "Later"}}));
    EXPECT_EQ(fake.launcher.openedURLs, std::vector<std::string>{"https://example.org/get"});
}

TEST_F(UpdateCheckTest, LaterOpensNothing) {
    run(VersionInfo{"2.0", "https://example.org/get"}, 1);
    EXPECT_TRUE(fake.launcher.openedURLs.empty());
}

TEST_F(UpdateCheckTest, UpToDateAndFailureAlerts) {
    struct Case {
        std::optional<VersionInfo> answer;
        Alert alert;
    };
    const Alert upToDate{"Kestrune is up to date", "You have the latest version, 1.9.9.", {"OK"}};
    const Alert failure{"Couldn't check for updates", "Check your internet connection and try again.", {"OK"}};
    for (const auto& c : {Case{VersionInfo{"1.9.9", "https://example.org"}, upToDate},
                          Case{VersionInfo{"1.9.9.0", "https://example.org"}, upToDate},
                          Case{VersionInfo{"1.2", "https://example.org"}, upToDate},
                          Case{VersionInfo{"", "https://example.org"}, upToDate}, Case{std::nullopt, failure}}) {
        EXPECT_EQ(decideUpdate(c.answer, fake.bundle).alert, c.alert);
        EXPECT_FALSE(decideUpdate(c.answer, fake.bundle).downloadURL);
    }
    run(std::nullopt);
    EXPECT_EQ(fake.alerts.shown[0], failure);
    EXPECT_TRUE(fake.launcher.openedURLs.empty()) << "OK in the failure alert opens nothing";
}

// A refused address makes the whole answer unusable, so no alert offers a Download that does
// nothing.
TEST_F(UpdateCheckTest, AnAnswerWithoutAWebPageIsNoAnswer) {
    const Alert failure{"Couldn't check for updates", "Check your internet connection and try again.", {"OK"}};
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ssh://host/x", "http:/no-host", "https://",
                            "relative/page", "/usr/bin/xterm", "mailto:a@b.c", "", "https://user@[::1]:8080/x",
                            "https://example.org@elsewhere.example/", "https://@example.org/", "https://:443/"}) {
        for (const char* version : {"9", "1.0"}) {
            const auto decision = decideUpdate(VersionInfo{version, url}, fake.bundle);
            EXPECT_EQ(decision.alert, failure) << url << " with version " << version;
            EXPECT_FALSE(decision.downloadURL) << url;
        }
    }
    for (const char* url : {"http://example.org", "HTTPS://example.org/a?b#c", "https://[::1]:8080/x@y"}) {
        EXPECT_EQ(decideUpdate(VersionInfo{"9", url}, fake.bundle).downloadURL, url);
    }
    run(VersionInfo{"2.0", "file:///home/user/.bashrc"});
    EXPECT_EQ(fake.alerts.shown[0], failure);
    EXPECT_TRUE(fake.launcher.openedURLs.empty());
}

TEST_F(UpdateCheckTest, EachAnswerShowsItsOwnAlertInTurn) {
    check.checkForUpdates();
    check.checkForUpdates();
    feed.answer(std::nullopt);
    feed.answer(VersionInfo{"2.0", "https://example.org/get"});
    fake.scheduler.runDue();
    ASSERT_EQ(fake.alerts.shown.size(), 1u) << "the second answer does not stack on the first";
    EXPECT_EQ(fake.alerts.shown[0].messageText, "Couldn't check for updates");

    check.checkForUpdates();  // a third, answered while the first alert is still open
    feed.answer(VersionInfo{"1.0", "https://example.org/get"});
    fake.scheduler.runDue();
    EXPECT_EQ(fake.alerts.onScreen(), 1u);

    fake.alerts.answer(0);
    fake.scheduler.runDue();
    ASSERT_EQ(fake.alerts.shown.size(), 2u) << "shown once the open one closes";
    EXPECT_EQ(fake.alerts.shown[1].messageText, "Kestrune 2.0 is available");
    fake.alerts.answer(0);
    EXPECT_EQ(fake.launcher.openedURLs, (std::vector<std::string>{"https://example.org/get"}));
    fake.scheduler.runDue();
    ASSERT_EQ(fake.alerts.shown.size(), 3u);
    EXPECT_EQ(fake.alerts.shown[2].messageText, "Kestrune is up to date");
    fake.alerts.answer(0);
    fake.scheduler.runDue();
    EXPECT_EQ(fake.alerts.shown.size(), 3u);
    EXPECT_EQ(fake.alerts.onScreen(), 0u);
}

TEST_F(UpdateCheckTest, TranslatedTextsKeepTheVersions) {
    fake.bundle.translations = {{"Kestrune %@ is available", "Kestrune %@ ist verfügbar"},
                                {"You have version %@.", "Sie haben Version %@."}};
    EXPECT_EQ(decideUpdate(VersionInfo{"2.0", "https://e.org"}, fake.bundle).alert.messageText, "Kestrune 2.0 ist verfügbar");
    EXPECT_EQ(decideUpdate(VersionInfo{"2.0", "https://e.org"}, fake.bundle).alert.informativeText, "Sie haben Version 1.9.9.");
}

TEST(AboutPanelTest, NameVersionCreditsAndHostLink) {
    fakes::FakeBundle bundle;
    bundle.version = std::nullopt;
    bundle.translations = {{"Closes Apple Music whenever it opens and starts your music player instead.", "Ferme."}};
    const auto panel = aboutPanel(bundle);
    EXPECT_EQ(panel.applicationName, "Kestrune");
    EXPECT_EQ(panel.applicationVersion, "?");
    ASSERT_EQ(panel.credits.size(), 2u);
    EXPECT_EQ(panel.credits[0].text,
              "Ferme.\n\nEvent-driven: it uses no CPU while idle and installs nothing outside the app. Quit it and nothing "
              "keeps running.\n\n");
    EXPECT_FALSE(panel.credits[0].link);
    EXPECT_EQ(panel.credits[1].link, std::string(websiteURL())) << "the website Kestrune was built with";

    const struct {
        const char* website;
        const char* host;
    } sites[] = {
        {"https://kestrune.github.io", "kestrune.github.io"},
        {"https://example.org/apps/kestrune/", "example.org"},
        {"https://downloads.example.net:8443/kestrune?ref=about", "downloads.example.net"},
    };
    for (const auto& [website, host] : sites) {
        const auto credits = aboutPanel(bundle, website).credits;
        ASSERT_EQ(credits.size(), 2u);
        EXPECT_EQ(credits[1], (TextRun{host, website})) << website;
    }
}

}  // namespace
}  // namespace kestrune
