#include "core/AppConstants.h"
#include "core/EntryDistinction.h"

#include "FakeServices.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

constexpr auto musicAppId = "blgdilankhbcpipclgpdndahbehalgkh";

TEST(EntryDistinctionTest, AWebAppsBrowserAndProfileComeFromItsDesktopID) {
    const struct {
        std::string id;
        std::optional<WebAppBrowser> expected;
    } cases[] = {
        {std::string("chromium-") + musicAppId + "-Default", WebAppBrowser{"Chromium", "Default"}},
        {std::string("chrome-") + musicAppId + "-Profile_1", WebAppBrowser{"Google Chrome", "Profile 1"}},
        {std::string("brave-browser-") + musicAppId + "-Default", WebAppBrowser{"Brave", "Default"}},
        {std::string("msedge-") + musicAppId + "-Default", WebAppBrowser{"Microsoft Edge", "Default"}},
        {std::string("vivaldi-") + musicAppId, WebAppBrowser{"Vivaldi", ""}},
        {"org.gnome.Epiphany.WebApp_0123abcd", WebAppBrowser{"GNOME Web", ""}},
        {"webapp-AppleMusic1234", WebAppBrowser{"Web Apps", ""}},
        // Not an app id after the browser's prefix, or no browser's prefix at all.
        {"chromium-browser", std::nullopt},
        {"chrome-music-Default", std::nullopt},
        {"apple-music-web", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = webAppBrowserOf(c.id);
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.id;
        if (!found) continue;
        EXPECT_EQ(found->browser, c.expected->browser) << c.id;
        EXPECT_EQ(found->profile, c.expected->profile) << c.id;
    }
}

TEST(EntryDistinctionTest, ARowNamesWhatTellsItApartAndNoMore) {
    fakes::FakeBundle bundle;
    bundle.translations = {{"profile %1", "Profil %1"}};
    const std::vector<WatchedEntry> entries{
        {std::string("chromium-") + musicAppId + "-Default", "Apple Music", Packaging::webApp, LaunchCoverage::unitsOnly},
        {std::string("chromium-") + musicAppId + "-Profile_2", "Apple Music", Packaging::webApp, LaunchCoverage::unitsOnly},
        {"cider", "Cider", Packaging::package, LaunchCoverage::everywhere},
        {"cider-linux-x86", "Cider", Packaging::package, LaunchCoverage::everywhere},
        {"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::everywhere},
        {"apple-music-web", "Apple Music", Packaging::webApp, LaunchCoverage::unitsOnly},
    };
    EXPECT_EQ(entryDistinction(bundle, entries[0], entries), "Chromium, Profil Default");
    EXPECT_EQ(entryDistinction(bundle, entries[1], entries), "Chromium, Profil Profile 2");
    // Two of one client in one packaging differ by their desktop IDs alone.
    EXPECT_EQ(entryDistinction(bundle, entries[2], entries), "cider");
    EXPECT_EQ(entryDistinction(bundle, entries[3], entries), "cider-linux-x86");
    // Its packaging already tells it apart.
    EXPECT_EQ(entryDistinction(bundle, entries[4], entries), "");
    // A web app whose ID names no browser: its ID tells it from the other two.
    EXPECT_EQ(entryDistinction(bundle, entries[5], entries), "apple-music-web");
    EXPECT_EQ(entryDistinction(bundle, entries[5], {entries[5], entries[2]}), "");
}

TEST(EntryDistinctionTest, TheNoticeNamesTheClientsCaughtOnlyWhenTheDesktopStartsThem) {
    fakes::FakeBundle bundle;
    const WatchedEntry cider{"cider", "Cider", Packaging::package, LaunchCoverage::everywhere};
    const WatchedEntry sidra{"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::unitsOnly};
    const WatchedEntry web{std::string("chrome-") + musicAppId + "-Default", "Apple Music", Packaging::webApp,
                           LaunchCoverage::unitsOnly};
    EXPECT_EQ(unitsOnlyNotice(bundle, {cider}), std::nullopt);
    EXPECT_EQ(unitsOnlyNotice(bundle, {cider, sidra}), "Sidra is caught only when the desktop starts it as an application.");
    EXPECT_EQ(unitsOnlyNotice(bundle, {cider, sidra, web}),
              "These are caught only when the desktop starts them as applications: Sidra, Apple Music (Google Chrome, "
              "profile Default).");
}

// Without a user manager a deb's program is still watched while a flatpak is not caught at
// all: the notice names the flatpak, and says nothing of Apple Music as a whole.
TEST(EntryDistinctionTest, TheLaunchNoticeSpeaksOfTheClientsItIsAbout) {
    fakes::FakeBundle bundle;
    const WatchedEntry deb{"cider", "Cider", Packaging::package, LaunchCoverage::everywhere};
    const WatchedEntry flatpak{"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::nowhere};
    const WatchedEntry snap{"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::nowhere};
    const WatchedEntry units{"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::unitsOnly};
    const struct {
        LaunchCoverage coverage;
        std::vector<WatchedEntry> entries;
        std::optional<std::string> notice;
    } cases[] = {
        {LaunchCoverage::everywhere, {deb}, std::nullopt},
        {LaunchCoverage::nowhere, {deb, flatpak}, "Cider (Flatpak) cannot be caught here."},
        {LaunchCoverage::nowhere, {deb, flatpak, snap}, "These cannot be caught here: Cider (Flatpak), Sidra."},
        // Nothing caught, or nothing installed: of Apple Music as a whole.
        {LaunchCoverage::nowhere, {flatpak, snap}, "Apple Music launches cannot be watched here."},
        {LaunchCoverage::nowhere, {}, "Apple Music launches cannot be watched here."},
        {LaunchCoverage::unitsOnly, {deb, units}, "Sidra is caught only when the desktop starts it as an application."},
        {LaunchCoverage::unitsOnly, {}, "Apple Music is caught only when the desktop starts it as an application."},
    };
    for (const auto& [coverage, entries, notice] : cases)
        EXPECT_EQ(launchNotice(bundle, coverage, entries), notice) << entries.size() << " entries";
}

TEST(EntryDistinctionTest, NumberedMarkersTakeTheirValuesInAnyOrder) {
    EXPECT_EQ(formatted("%1 was left running: %2 started it.", {"Cider", "Konsole"}), "Cider was left running: Konsole started it.");
    EXPECT_EQ(formatted("%2 a lancé %1.", {"Cider", "Konsole"}), "Konsole a lancé Cider.");
    // A value's own marker stays; a marker without a value, or a lone %, too.
    EXPECT_EQ(formatted("%1 and %2", {"%2"}), "%2 and %2");
    EXPECT_EQ(formatted("100% of %1%", {"it"}), "100% of it%");
}

}  // namespace
}  // namespace kestrune
