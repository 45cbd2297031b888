#include "core/AppleMusicClients.h"
#include "core/ApplicationIds.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Each client as its packagings install it, and look-alikes that are not Apple Music.
TEST(AppleMusicClientsTest, EveryPackagingsIDIsItsClientAndNothingElseIs) {
    struct Case {
        const char* desktopID;
        const char* client;  // null: not Apple Music
    };
    const Case cases[] = {
        {"com.apple.Music", "Apple Music"},
        {"cider", "Cider"},                        // deb, AUR
        {"Cider", "Cider"},                        // rpm
        {"cider-linux-x86", "Cider"},              // early 2.x
        {"sh.cider.Cider", "Cider"},               // flatpak
        {"sidra", "Sidra"},                        // deb, rpm
        {"sidra_sidra", "Sidra"},                  // snap
        {"io.github.MarcelineVPQ.Sonata", "Sonata"},
        {"apple-music-electron", "Apple Music Electron"},
        {"apple-music-for-linux_apple-music-for-linux", "apple-music-for-linux"},
        // Look-alikes: a name alone, another application, a browser. An integrated AppImage's
        // entry is named after its Name=, so its ID alone is nothing.
        {"cider-gtk", nullptr},
        {"sidra_other", nullptr},
        {"appimagekit_0123456789abcdef0123456789abcdef-Cider", nullptr},
        {"appimagekit_0123456789abcdef0123456789abcdef-Firefox", nullptr},
        {"chromium", nullptr},
        {"org.gnome.Terminal", nullptr},
        {"wine-Programs-iTunes-iTunes", nullptr},
        {"", nullptr},
    };
    for (const auto& [id, client] : cases) {
        const auto* found = appleMusicClientOf(id);
        if (client == nullptr) {
            EXPECT_EQ(found, nullptr) << id;
            EXPECT_FALSE(matchesApplication("com.apple.Music", id)) << id;
        } else {
            ASSERT_NE(found, nullptr) << id;
            EXPECT_EQ(found->name, client) << id;
            EXPECT_EQ(catalogueIDFor(id), "com.apple.Music") << id;
        }
    }
}

TEST(AppleMusicClientsTest, AFlatpakRenamedFromAClientsIDIsThatClient) {
    EXPECT_EQ(appleMusicClientOf(EntryIdentity{"org.example.NewCider", {"cider"}})->name, "Cider");
    EXPECT_EQ(appleMusicClientOf(EntryIdentity{"org.example.Player", {"org.example.OldPlayer"}}), nullptr);
}

// Entries as AppImageLauncher (libappimage) and Gear Lever write them for an AppImage, and
// look-alikes: what the AppImage carried decides, never its Name= or the file name made of it.
TEST(AppleMusicClientsTest, AnIntegratedAppImageIsTheClientItsOwnEntryCarried) {
    const std::string md5 = "5f1c0e9b2d7a4c3e8f6a1b2c3d4e5f60";
    const std::string ail = "/home/u/Applications/Cider-2.5.0_" + std::string(32, 'a') + ".AppImage";
    const std::string gear = "/home/u/AppImages/cider.appimage";
    struct Case {
        const char* what;
        IntegratedEntry entry;
        const char* client;  // null: not Apple Music
        bool idIsName;
    };
    const Case cases[] = {
        {"AppImageLauncher: its Icon kept as X-AppImage-Old-Icon",
         {"appimagekit_" + md5 + "-Cider", {ail, "%U"}, ail, "Cider", "cider", md5}, "Cider", true},
        {"AppImageLauncher, a client with no window class of its own: the icon alone",
         {"appimagekit_" + md5 + "-Sidra", {ail}, ail, std::nullopt, "sidra", md5}, "Sidra", true},
        {"Gear Lever: only StartupWMClass is kept, behind env",
         {"cider", {"env", "DESKTOPINTEGRATION=1", gear, "--no-sandbox"}, gear, "Cider", std::nullopt, std::nullopt}, "Cider", true},
        {"Gear Lever, older: no env",
         {"cider", {gear}, gear, "cider", std::nullopt, std::nullopt}, "Cider", true},
        {"an AppImage of another program named Cider Player",
         {"cider_player", {"/home/u/AppImages/cider_player.appimage"}, "/home/u/AppImages/cider_player.appimage",
          "cider-player", std::nullopt, std::nullopt}, nullptr, true},
        {"another program named Cider: its Name made the file name, its icon is its own",
         {"appimagekit_" + md5 + "-Cider", {ail}, ail, "cider-press", "cider-press", md5}, nullptr, true},
        {"a browser's AppImage",
         {"appimagekit_" + md5 + "-Chromium", {"/home/u/Applications/Chromium.AppImage", "%U"},
          "/home/u/Applications/Chromium.AppImage", "Chromium", "chromium", md5}, nullptr, true},
        {"Gear Lever's Icon is a file, not the AppImage's icon name",
         {"cider", {gear}, gear, std::nullopt, "cider", std::nullopt}, nullptr, true},
        {"libappimage's md5 that is not its own",
         {"appimagekit_" + md5 + "-Cider", {ail}, ail, "Cider", "cider", std::string(32, '0')}, nullptr, true},
        {"no TryExec: no tool wrote it",
         {"cider", {gear}, std::nullopt, "Cider", std::nullopt, std::nullopt}, nullptr, false},
        {"TryExec names another file",
         {"cider", {gear}, "/home/u/AppImages/other.appimage", "Cider", std::nullopt, std::nullopt}, nullptr, false},
        {"a relative path",
         {"cider", {"cider.AppImage"}, "cider.AppImage", "Cider", std::nullopt, std::nullopt}, nullptr, false},
        {"Cider's deb: not an AppImage",
         {"cider", {"/opt/Cider/cider", "%U"}, "/opt/Cider/cider", "Cider", std::nullopt, std::nullopt}, nullptr, false},
        {"an AppImage's own reverse-DNS entry keeps its ID",
         {"io.github.MarcelineVPQ.Sonata", {"/home/u/Sonata.AppImage"}, "/home/u/Sonata.AppImage", "sonata",
          std::nullopt, std::nullopt}, nullptr, false},
    };
    for (const auto& [what, entry, client, idIsName] : cases) {
        const auto* found = appImageClientOf(entry);
        if (client == nullptr) {
            EXPECT_EQ(found, nullptr) << what;
        } else {
            ASSERT_NE(found, nullptr) << what;
            EXPECT_EQ(found->name, client) << what;
        }
        EXPECT_EQ(integratedIDIsAName(entry), idIsName) << what;
    }
}

}  // namespace
}  // namespace kestrune
