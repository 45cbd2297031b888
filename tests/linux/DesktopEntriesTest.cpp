#include "linux/DesktopEntries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace kestrune {
namespace {

// GLib reads the XDG variables once per process, so main() points them at an empty
// temporary tree before any test runs; each test writes the entries it needs.
fs::path applicationsDir() { return fs::path(std::getenv("XDG_DATA_HOME")) / "applications"; }

fs::path systemApplicationsDir() { return fs::path(std::getenv("XDG_DATA_DIRS")) / "applications"; }

fs::path writeEntry(const std::string& desktopID, const std::string& body, const fs::path& dir = applicationsDir()) {
    const auto path = dir / (desktopID + ".desktop");
    std::ofstream(path) << body;
    return path;
}

std::string entry(const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec + "\n" + extra;
}

class DesktopEntriesTest : public testing::Test {
protected:
    void TearDown() override {
        for (const auto& dir : {applicationsDir(), systemApplicationsDir()}) {
            for (const auto& file : fs::directory_iterator(dir)) fs::remove(file.path());
        }
    }
    DesktopEntries entries;
};

TEST_F(DesktopEntriesTest, FindsTheCatalogueIDItsCaseVariantsAndAliasesPreferringTheExactID) {
    EXPECT_EQ(entries.find("com.spotify.client"), std::nullopt);

    const auto alias = writeEntry("spotify_spotify", entry("true"));
    const auto flatpak = writeEntry("com.spotify.Client", entry("true"));
    EXPECT_EQ(entries.find("com.spotify.client"), flatpak.string());

    const auto exact = writeEntry("com.spotify.client", entry("true %U"));
    EXPECT_EQ(entries.find("com.spotify.client"), exact.string());
    EXPECT_EQ(entries.find("com.tidal.desktop"), std::nullopt);
    (void)alias;
}

TEST_F(DesktopEntriesTest, EntriesThatCannotStartTheApplicationAreNotInstalled) {
    writeEntry("com.tidal.desktop", "this is not a desktop entry\n");
    writeEntry("com.deezer.deezer-desktop", "[Desktop Entry]\nType=Application\nName=No Exec\n");
    writeEntry("com.amazon.music", entry("/nonexistent/amazon-music"));
    // The user's hidden entry removes the system's entry of the same ID.
    writeEntry("com.qobuz.desktop", entry("true"), systemApplicationsDir());
    writeEntry("com.qobuz.desktop", entry("true", "Hidden=true\n"));
    writeEntry("spotify", entry("true", "TryExec=/nonexistent/spotify\n"));
    for (const char* id : {"com.tidal.desktop", "com.deezer.deezer-desktop", "com.amazon.music", "com.qobuz.desktop",
                           "com.spotify.client"}) {
        EXPECT_EQ(entries.find(id), std::nullopt) << id;
    }
    // Started over D-Bus, so it needs no Exec.
    writeEntry("com.tidal.desktop", "[Desktop Entry]\nType=Application\nName=TIDAL\nDBusActivatable=true\n");
    EXPECT_TRUE(entries.find("com.tidal.desktop"));
}

TEST_F(DesktopEntriesTest, AnEntryInASubdirectoryHasTheVendorPrefixedID) {
    fs::create_directories(applicationsDir() / "tidal");
    const auto nested = writeEntry("hifi", entry("true"), applicationsDir() / "tidal");  // ID tidal-hifi, an alias
    EXPECT_EQ(entries.find("com.tidal.desktop"), nested.string());
    fs::remove_all(applicationsDir() / "tidal");
}

TEST_F(DesktopEntriesTest, IconsComeFromTheEntryAtEveryAccess) {
    const auto themed = writeEntry("com.spotify.client", entry("true", "Icon=spotify-client\n"));
    const auto file = writeEntry("com.tidal.desktop", entry("true", "Icon=/opt/tidal/tidal.png\n"));
    const auto none = writeEntry("com.qobuz.desktop", entry("true"));
    EXPECT_EQ(entries.icon(themed.string()), (Icon{Icon::Source::theme, "spotify-client"}));
    EXPECT_EQ(entries.icon(file.string()), (Icon{Icon::Source::file, "/opt/tidal/tidal.png"}));
    EXPECT_EQ(entries.icon(none.string()), (Icon{Icon::Source::theme, "application-x-executable"}));

    writeEntry("com.spotify.client", entry("true", "Icon=spotify-new\n"));
    EXPECT_EQ(entries.icon(themed.string()), (Icon{Icon::Source::theme, "spotify-new"}));
    fs::remove(themed);
    EXPECT_EQ(entries.icon(themed.string()), std::nullopt);
}

TEST_F(DesktopEntriesTest, AnApplicationInstalledWhileRunningIsFoundWithoutARestart) {
    EXPECT_EQ(entries.find("com.qobuz.desktop"), std::nullopt);
    // Found at once, with no event loop running to tell anyone of the new file.
    const auto installed = writeEntry("com.qobuz.desktop", entry("true"));
    EXPECT_EQ(entries.find("com.qobuz.desktop"), installed.string());
    fs::remove(installed);
    EXPECT_EQ(entries.find("com.qobuz.desktop"), std::nullopt);
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    char home[] = "/tmp/kestrune-entries-XXXXXX";
    if (mkdtemp(home) == nullptr) return 1;
    fs::create_directories(fs::path(home) / "data" / "applications");
    fs::create_directories(fs::path(home) / "system" / "applications");
    setenv("XDG_DATA_HOME", (fs::path(home) / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (fs::path(home) / "system").c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    fs::remove_all(home);
    return result;
}
