#include "core/AppleMusicFound.h"

#include "FakeLaunchMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

// Scripts rely on the words, translators on the texts: each is pinned, and each word leads
// back to what it names. Nothing else is taken for a word.
TEST(AppleMusicFoundTest, EachPackagingAndCoverageHasItsTextAndItsFixedWord) {
    const struct {
        Packaging packaging;
        std::string_view text, word;
    } packagings[] = {
        {Packaging::package, "System package", "package"},
        {Packaging::flatpak, "Flatpak", "flatpak"},
        {Packaging::snap, "Snap", "snap"},
        {Packaging::appImage, "AppImage", "appimage"},
    };
    for (const auto& c : packagings) {
        EXPECT_EQ(packagingText(c.packaging).english(), c.text);
        EXPECT_EQ(packagingWord(c.packaging), c.word);
        EXPECT_EQ(packagingOfWord(c.word), c.packaging) << c.word;
    }
    const struct {
        LaunchCoverage coverage;
        std::string_view text, word;
    } coverages[] = {
        {LaunchCoverage::everywhere, "Caught whenever it starts", "always"},
        {LaunchCoverage::unitsOnly, "Caught when the desktop starts it", "desktop-launches"},
        {LaunchCoverage::nowhere, "Not caught", "never"},
    };
    for (const auto& c : coverages) {
        EXPECT_EQ(caughtText(c.coverage).english(), c.text);
        EXPECT_EQ(caughtWord(c.coverage), c.word);
        EXPECT_EQ(caughtOfWord(c.word), c.coverage) << c.word;
    }
    for (const std::string_view word : {"", "deb", "Flatpak", "AppImage", "everywhere", "units-only", "nowhere"}) {
        EXPECT_EQ(packagingOfWord(word), std::nullopt) << word;
        EXPECT_EQ(caughtOfWord(word), std::nullopt) << word;
    }
}

TEST(AppleMusicFoundTest, ListedByNameThenPackagingThenID) {
    fakes::FakeLaunchMonitor launches;
    EXPECT_TRUE(appleMusicFound(launches).empty());
    launches.setWatchedEntries({
        {"sidra", "Sidra", Packaging::package, LaunchCoverage::everywhere},
        {"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::unitsOnly},
        {"cider-linux-x86", "Cider", Packaging::package, LaunchCoverage::everywhere},
        {"Cider", "Cider", Packaging::package, LaunchCoverage::nowhere},
    });
    std::vector<std::string> ids;
    for (const WatchedEntry& entry : appleMusicFound(launches)) ids.push_back(entry.desktopID);
    EXPECT_EQ(ids, (std::vector<std::string>{"Cider", "cider-linux-x86", "sh.cider.Cider", "sidra"}));
}

}  // namespace
}  // namespace kestrune
