#include "RunSelectedTests.h"
#include "linux/applications/DesktopEntryIndex.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace kestrune {
namespace {

// GLib reads the XDG variables once per process, so main() points them at a temporary tree
// before any test runs: a user folder, a system folder, and a third data folder that does
// not exist yet (as a flatpak exports folder before the first flatpak). Each test writes
// the entries it needs.
fs::path applicationsDir() { return fs::path(std::getenv("XDG_DATA_HOME")) / "applications"; }
fs::path systemApplicationsDir() { return fs::path(std::getenv("KESTRUNE_TEST_SYSTEM_DATA")) / "applications"; }
fs::path laterApplicationsDir() { return fs::path(std::getenv("KESTRUNE_TEST_LATER_DATA")) / "applications"; }

fs::path writeEntry(const std::string& desktopID, const std::string& body, const fs::path& dir = applicationsDir()) {
    const auto path = dir / (desktopID + ".desktop");
    std::ofstream(path) << body;
    return path;
}

std::string entry(const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec + "\n" + extra;
}

class DesktopEntryIndexTest : public testing::Test {
protected:
    void TearDown() override {
        fs::remove_all(applicationsDir().parent_path() / "bin");
        for (const auto& dir : {applicationsDir(), systemApplicationsDir()}) {
            for (const auto& file : fs::directory_iterator(dir)) fs::remove_all(file.path());
        }
        fs::remove_all(laterApplicationsDir().parent_path().parent_path());
    }

    // The rules, asked of an index built from the folders as they are now.
    static std::optional<std::string> find(std::string_view id) { return DesktopEntryIndex().desktopEntry(id); }
};

TEST_F(DesktopEntryIndexTest, FindsTheCatalogueIDItsCaseVariantsAndAliasesPreferringTheExactID) {
    EXPECT_EQ(find("com.spotify.client"), std::nullopt);

    writeEntry("spotify_spotify", entry("true"));
    const auto flatpak = writeEntry("com.spotify.Client", entry("true"));
    EXPECT_EQ(find("com.spotify.client"), flatpak.string());

    const auto exact = writeEntry("com.spotify.client", entry("true %U"));
    EXPECT_EQ(find("com.spotify.client"), exact.string());
    EXPECT_EQ(find("com.tidal.desktop"), std::nullopt);
}

TEST_F(DesktopEntryIndexTest, EveryInstalledAppleMusicClientIsFoundWithItsPackaging) {
    // An AppImage as AppImageLauncher installs it: an entry named after its Name=, holding the
    // icon name of the AppImage's own entry.
    const auto appImage = applicationsDir() / "Cider-2.5.AppImage";
    std::ofstream(appImage) << "#!/bin/sh\n";
    fs::permissions(appImage, fs::perms::owner_all);
    const auto deb = writeEntry("cider", entry("true"), systemApplicationsDir());
    const auto flatpak = writeEntry("sh.cider.Cider", entry("true", "X-Flatpak=sh.cider.Cider\n"));
    const auto snap = writeEntry("sidra_sidra", entry("true", "X-SnapInstanceName=sidra\n"));
    const auto integrated =
        writeEntry("appimagekit_0123456789abcdef0123456789abcdef-Cider",
                   entry(appImage.string() + " %U", "TryExec=" + appImage.string() +
                                                        "\nIcon=appimagekit_0123456789abcdef0123456789abcdef_cider"
                                                        "\nX-AppImage-Old-Icon=cider"
                                                        "\nX-AppImage-Identifier=0123456789abcdef0123456789abcdef\n"));
    writeEntry("chromium", entry("true", "MimeType=x-scheme-handler/https;\n"));
    writeEntry("cider-gtk", entry("true"));  // a name alike, another application

    DesktopEntryIndex index;
    auto found = index.desktopEntries("com.apple.Music");
    std::ranges::sort(found);
    std::vector<std::string> expected{deb.string(), flatpak.string(), snap.string(), integrated.string()};
    std::ranges::sort(expected);
    EXPECT_EQ(found, expected);

    struct Case {
        fs::path file;
        const char* name;
        Packaging packaging;
    };
    for (const auto& [file, name, packaging] : {Case{deb, "Cider", Packaging::package}, Case{flatpak, "Cider", Packaging::flatpak},
                                                Case{snap, "Sidra", Packaging::snap}, Case{integrated, "Cider", Packaging::appImage}}) {
        const auto described = index.describe(file.string());
        EXPECT_EQ(described.name, name) << file;
        EXPECT_EQ(described.packaging, packaging) << file;
    }
    EXPECT_EQ(index.catalogueIDOf("SIDRA_sidra"), "com.apple.Music");
    EXPECT_EQ(index.catalogueIDOf("chromium"), std::nullopt);
}

// An AppImageLauncher entry is the same client in every applications folder: listed (so the
// General pane and the status name it) exactly where a unit of its ID is ended.
TEST_F(DesktopEntryIndexTest, AnIntegratedAppImageIsTheSameClientInEveryFolder) {
    const auto appImage = applicationsDir().parent_path() / "bin" / "Cider-2.5.AppImage";
    fs::create_directories(appImage.parent_path());
    std::ofstream(appImage) << "#!/bin/sh\n";
    fs::permissions(appImage, fs::perms::owner_all);
    const std::string id = "appimagekit_0123456789abcdef0123456789abcdef-Cider";
    const auto body = entry(appImage.string() + " %U", "TryExec=" + appImage.string() +
                                                           "\nX-AppImage-Old-Icon=cider"
                                                           "\nX-AppImage-Identifier=0123456789abcdef0123456789abcdef\n");
    fs::create_directories(laterApplicationsDir());
    for (const auto& folder : {applicationsDir(), systemApplicationsDir(), laterApplicationsDir()}) {
        const auto file = writeEntry(id, body, folder);
        DesktopEntryIndex index;
        EXPECT_EQ(index.desktopEntries("com.apple.Music"), std::vector<std::string>{file.string()}) << folder;
        EXPECT_EQ(index.catalogueIDOf(id), "com.apple.Music") << folder;
        const auto described = index.describe(file.string());
        EXPECT_EQ(described.name, "Cider") << folder;
        EXPECT_EQ(described.packaging, Packaging::appImage) << folder;
        fs::remove(file);
    }
}

// Gear Lever names its entry after the AppImage's Name=: the ID "cider" of another program's
// AppImage is not Cider's, and Cider's is known by the window class its entry kept.
TEST_F(DesktopEntryIndexTest, AGearLeverEntryIsWhatItsAppImageCarriedNotItsName) {
    const auto folder = applicationsDir().parent_path() / "bin";
    fs::create_directories(folder);
    const auto appImage = folder / "cider.appimage";
    std::ofstream(appImage) << "#!/bin/sh\n";
    fs::permissions(appImage, fs::perms::owner_all);
    const auto gearLever = [&](const std::string& windowClass) {
        return entry("env DESKTOPINTEGRATION=1 " + appImage.string() + " %U",
                     "TryExec=" + appImage.string() + "\nIcon=" + folder.string() + "/.icons/cider.png\nStartupWMClass=" +
                         windowClass + "\nX-AppImage-Name=Cider\nX-AppImage-Version=2.5.0\n");
    };
    const auto other = writeEntry("cider", gearLever("cider-press"));
    {
        DesktopEntryIndex index;
        EXPECT_EQ(index.desktopEntries("com.apple.Music"), std::vector<std::string>{});
        EXPECT_EQ(index.catalogueIDOf("cider"), std::nullopt);
        EXPECT_EQ(index.describe(other.string()).name, "cider");
    }
    const auto cider = writeEntry("cider", gearLever("Cider"));
    DesktopEntryIndex index;
    EXPECT_EQ(index.desktopEntries("com.apple.Music"), std::vector<std::string>{cider.string()});
    EXPECT_EQ(index.catalogueIDOf("cider"), "com.apple.Music");
    const auto described = index.describe(cider.string());
    EXPECT_EQ(described.name, "Cider");
    EXPECT_EQ(described.packaging, Packaging::appImage);
}

TEST_F(DesktopEntryIndexTest, EntriesThatCannotStartTheApplicationAreNotInstalled) {
    writeEntry("com.tidal.desktop", "this is not a desktop entry\n");
    writeEntry("com.deezer.deezer-desktop", "[Desktop Entry]\nType=Application\nName=No Exec\n");
    writeEntry("com.amazon.music", entry("/nonexistent/amazon-music"));
    // The user's hidden entry removes the system's entry of the same ID.
    writeEntry("com.qobuz.desktop", entry("true"), systemApplicationsDir());
    writeEntry("com.qobuz.desktop", entry("true", "Hidden=true\n"));
    writeEntry("spotify", entry("true", "TryExec=/nonexistent/spotify\n"));
    for (const char* id : {"com.tidal.desktop", "com.deezer.deezer-desktop", "com.amazon.music", "com.qobuz.desktop",
                           "com.spotify.client"}) {
        EXPECT_EQ(find(id), std::nullopt) << id;
    }
    // Started over D-Bus, so it needs no Exec.
    writeEntry("com.tidal.desktop", "[Desktop Entry]\nType=Application\nName=TIDAL\nDBusActivatable=true\n");
    EXPECT_TRUE(find("com.tidal.desktop"));
}

TEST_F(DesktopEntryIndexTest, TheFirstFolderWinsAndASubfolderGivesAVendorPrefixedID) {
    writeEntry("com.deezer.deezer-desktop", entry("true"), systemApplicationsDir());
    const auto user = writeEntry("com.deezer.deezer-desktop", entry("true"));
    EXPECT_EQ(find("com.deezer.deezer-desktop"), user.string());

    fs::create_directories(applicationsDir() / "tidal");
    const auto nested = writeEntry("hifi", entry("true"), applicationsDir() / "tidal");  // ID tidal-hifi, an alias
    EXPECT_EQ(find("com.tidal.desktop"), nested.string());
}

TEST_F(DesktopEntryIndexTest, IconsComeFromTheEntry) {
    const auto themed = writeEntry("com.spotify.client", entry("true", "Icon=spotify-client\n"));
    const auto file = writeEntry("com.tidal.desktop", entry("true", "Icon=/opt/tidal/tidal.png\n"));
    const auto none = writeEntry("com.qobuz.desktop", entry("true"));
    const auto hidden = writeEntry("com.amazon.music", entry("true", "Hidden=true\nIcon=amazon\n"));
    DesktopEntryIndex index;
    EXPECT_EQ(index.icon(themed.string()), (Icon{Icon::Source::theme, "spotify-client"}));
    EXPECT_EQ(index.icon(file.string()), (Icon{Icon::Source::file, "/opt/tidal/tidal.png"}));
    EXPECT_EQ(index.icon(none.string()), (Icon{Icon::Source::theme, "application-x-executable"}));
    EXPECT_EQ(index.icon(hidden.string()), std::nullopt);
    EXPECT_EQ(index.icon((applicationsDir() / "absent.desktop").string()), std::nullopt);
}

TEST_F(DesktopEntryIndexTest, AnEntryInstalledChangedAndRemovedWhileRunningIsSeen) {
    DesktopEntryIndex index;
    int changes = 0;
    const Subscription subscription = index.observeChanges([&] { ++changes; });
    ASSERT_EQ(index.desktopEntry("com.qobuz.desktop"), std::nullopt);

    const auto installed = writeEntry("com.qobuz.desktop", entry("true", "Icon=qobuz\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return index.desktopEntry("com.qobuz.desktop") == installed.string(); }));
    EXPECT_EQ(changes, 1);

    writeEntry("com.qobuz.desktop", entry("true", "Icon=qobuz-new\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return index.icon(installed.string()) == Icon{Icon::Source::theme, "qobuz-new"}; }));

    fs::remove(installed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !index.desktopEntry("com.qobuz.desktop"); }));
    EXPECT_EQ(changes, 3);
}

TEST_F(DesktopEntryIndexTest, ABurstOfFilesIsOneRebuild) {
    DesktopEntryIndex index;
    int changes = 0;
    const Subscription subscription = index.observeChanges([&] { ++changes; });
    ASSERT_EQ(index.desktopEntry("com.tidal.desktop"), std::nullopt);

    for (int i = 0; i < 100; ++i) writeEntry("org.example.App" + std::to_string(i), entry("true"));
    writeEntry("com.tidal.desktop", entry("true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }));
    QTest::qWait(3 * DesktopEntryIndex::quietMs);
    EXPECT_TRUE(index.desktopEntry("com.tidal.desktop"));
    // One per burst; a loaded machine may split the burst, never into one per file.
    EXPECT_LE(changes, 3);
}

TEST_F(DesktopEntryIndexTest, FoldersCreatedAfterStartAreWatched) {
    DesktopEntryIndex index;
    ASSERT_EQ(index.desktopEntry("com.deezer.deezer-desktop"), std::nullopt);

    // A data folder that did not exist, then its applications folder, then an entry in it.
    fs::create_directories(laterApplicationsDir());
    QTest::qWait(3 * DesktopEntryIndex::quietMs);
    const auto later = writeEntry("com.deezer.deezer-desktop", entry("true"), laterApplicationsDir());
    EXPECT_TRUE(QTest::qWaitFor([&] { return index.desktopEntry("com.deezer.deezer-desktop") == later.string(); }));

    // A vendor subfolder of a watched folder.
    fs::create_directories(applicationsDir() / "tidal");
    QTest::qWait(3 * DesktopEntryIndex::quietMs);
    const auto nested = writeEntry("hifi", entry("true"), applicationsDir() / "tidal");
    EXPECT_TRUE(QTest::qWaitFor([&] { return index.desktopEntry("com.tidal.desktop") == nested.string(); }));
}

TEST_F(DesktopEntryIndexTest, WebAppsOfAppleMusicAreFoundWithTheirWindowsAndBrowsersAreNot) {
    // Browsers as programs of their own, so that each entry can start.
    const auto bin = applicationsDir().parent_path() / "bin";
    fs::create_directories(bin);
    for (const char* name : {"chromium", "epiphany", "firefox", "flatpak"}) {
        std::ofstream(bin / name) << "#!/bin/sh\n";
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    const std::string chromium = (bin / "chromium").string();
    const std::string appId = "blgdilankhbcpipclgpdndahbehalgkh";
    const auto installed = writeEntry("chromium-" + appId + "-Default",
                                      entry(chromium + " --profile-directory=Default --app-id=" + appId));
    const auto gnomeWeb = writeEntry(
        "org.gnome.Epiphany.WebApp_0f1e2d", entry((bin / "epiphany").string() +
                                                  " --application-mode --profile=/home/u/.local/share/"
                                                  "org.gnome.Epiphany.WebApp_0f1e2d https://music.apple.com/"));
    // Linux Mint's Web Apps: the browser through `sh -c`, with a class and a profile of its own.
    const auto mint = writeEntry("webapp-AppleMusic4512",
                                 entry("sh -c 'XAPP_FORCE_GTKWINDOW_ICON=webapp " + (bin / "firefox").string() +
                                       " --class WebApp-AppleMusic4512 --profile /home/u/.local/share/ice/firefox/"
                                       "AppleMusic4512 --no-remote \"https://music.apple.com/\"'"));
    const auto handMade = writeEntry("apple-music", entry(chromium + " --app=https://music.apple.com/de/browse"));
    // A flatpak browser's, exported under the browser's ID.
    const auto flatpak = writeEntry("com.google.Chrome.flextop.chrome-" + appId + "-Default",
                                    entry((bin / "flatpak").string() + " run --branch=stable --command=/app/bin/chrome "
                                          "com.google.Chrome --profile-directory=Default --app-id=" + appId));
    // Spared: another web app, the browser itself, music.apple.com in a tab, and a web app
    // whose Exec cannot start.
    writeEntry("chromium-aghbiahbpaijignceidepookljebhfak-Default", entry(chromium + " --app-id=aghbiahbpaijignceidepookljebhfak"));
    writeEntry("chromium-browser", entry(chromium + " %U", "MimeType=x-scheme-handler/https;\n"));
    writeEntry("apple-music-tab", entry(chromium + " https://music.apple.com/"));
    writeEntry("chrome-" + appId + "-Profile_1", entry("/nonexistent/chrome --app-id=" + appId));

    DesktopEntryIndex index;
    auto found = index.desktopEntries("com.apple.Music");
    std::ranges::sort(found);
    std::vector<std::string> expected{installed.string(), gnomeWeb.string(), mint.string(), handMade.string(),
                                      flatpak.string()};
    std::ranges::sort(expected);
    EXPECT_EQ(found, expected);

    for (const auto& file : expected) {
        const auto described = index.describe(file);
        EXPECT_EQ(described.packaging, Packaging::webApp) << file;
        EXPECT_EQ(described.name, "Apple Music") << file;
        EXPECT_EQ(index.catalogueIDOf(described.desktopID), "com.apple.Music") << file;
    }
    // The unit names the entry: its launch is known with the windows that end it.
    const auto windows = index.webAppWindows("chromium-" + appId + "-Default");
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->x11Classes, std::vector<std::string>{"crx_" + appId});
    EXPECT_TRUE(std::ranges::count(windows->waylandAppIds, "chromium-" + appId + "-Default"));
    EXPECT_EQ(index.webAppWindows("webapp-AppleMusic4512"), (WindowIdentity{{"WebApp-AppleMusic4512"}, {"WebApp-AppleMusic4512"}}));
    // GNOME Web's, with the profile that tells its own process apart.
    EXPECT_EQ(index.webAppWindows("org.gnome.Epiphany.WebApp_0f1e2d"),
              (WindowIdentity{{"org.gnome.Epiphany.WebApp_0f1e2d"},
                              {"org.gnome.Epiphany.WebApp_0f1e2d"},
                              "/home/u/.local/share/org.gnome.Epiphany.WebApp_0f1e2d"}));
    for (const char* spared : {"chromium-aghbiahbpaijignceidepookljebhfak-Default", "chromium-browser", "apple-music-tab",
                               "chrome-blgdilankhbcpipclgpdndahbehalgkh-Profile_1"}) {
        EXPECT_EQ(index.webAppWindows(spared), std::nullopt) << spared;
        EXPECT_EQ(index.catalogueIDOf(spared), std::nullopt) << spared;
    }
    EXPECT_EQ(index.describe((applicationsDir() / "chromium-browser.desktop").string()).packaging, Packaging::package);
    // A unit that spells the ID otherwise is still the web app's: its unit is never ended.
    EXPECT_EQ(index.webAppWindows("CHROMIUM-" + appId + "-default"), windows);
}

TEST_F(DesktopEntryIndexTest, NothingIsReadBeforeTheFirstQuestion) {
    DesktopEntryIndex index;
    int changes = 0;
    const Subscription subscription = index.observeChanges([&] { ++changes; });
    writeEntry("com.qobuz.desktop", entry("true"));
    QTest::qWait(3 * DesktopEntryIndex::quietMs);
    EXPECT_EQ(changes, 0) << "no monitors before the index is built";
    EXPECT_TRUE(index.desktopEntry("com.qobuz.desktop"));
}

}  // namespace
}  // namespace kestrune

int main(int argc, char** argv) {
    char home[] = "/tmp/kestrune-entries-XXXXXX";
    if (mkdtemp(home) == nullptr) return 1;
    const fs::path root(home);
    fs::create_directories(root / "data" / "applications");
    fs::create_directories(root / "system" / "applications");
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("KESTRUNE_TEST_SYSTEM_DATA", (root / "system").c_str(), 1);
    setenv("KESTRUNE_TEST_LATER_DATA", (root / "later" / "share").c_str(), 1);
    setenv("XDG_DATA_DIRS", ((root / "system").string() + ":" + (root / "later" / "share").string()).c_str(), 1);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = kestrune::testing_support::runSelectedTests();
    fs::remove_all(root);
    return result;
}
